// The stores behind the base forms: TRzFormState keeps a window's placement, TRzPropertyStore
// chosen properties of a window's components, both in a section of a settings file.
#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class QObject;
class QSettings;
class QWidget;

namespace quelmo {

// A section of a settings file (the store is not owned).
class TSettingsSection {
 public:
  void SetStore(QSettings* store) { store_ = store; }
  QSettings* Store() const { return store_; }
  void SetSection(const QString& section) { section_ = section; }
  const QString& Section() const { return section_; }

 protected:
  QSettings* store_ = nullptr;
  QString section_;
};

// The placement as the values "Left", "Top", "Right", "Bottom" (of the normal, not maximized,
// geometry), "Maximized" and "Saved".
class TRzFormState : public TSettingsSection {
 public:
  // Places the window as saved; answers false (and leaves it alone) when nothing was saved.
  // A position that no screen shows any more is dropped and the size kept.
  bool Restore(QWidget& window) const;
  void Save(const QWidget& window) const;
};

// Each kept property is the value "<component>.<property>" (an empty component means the
// window itself, and the value is named by the property alone); a list of lines is the count
// "<component>.<property>.Count" and one value "<component>.<property>.Item<n>" per line. Without a
// store nothing is kept.
class TRzPropertyStore : public TSettingsSection {
 public:
  // Keeps the property of the component with that object name under the window.
  void AddProperty(const QString& component, const QByteArray& property);

  void Load(QObject& window) const;
  void Save(const QObject& window) const;

 private:
  std::vector<std::pair<QString, QByteArray>> properties_;
};

}  // namespace quelmo
