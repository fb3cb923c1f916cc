/*
 * Keeps a window's placement and chosen component properties in one section of a QSettings store.
 * Saving and loading mirror each other: both open the section through the same scope guard and use
 * the same value names, so a name changed on one side must change on the other. Without a store
 * nothing happens, and a component that is not found is skipped.
 */
#include "app/base/form_state.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>

namespace quelmo {

namespace {

// Opens the section for the lifetime of the scope.
class TSettingsGroup {
 public:
  // QSettings keeps its open groups on a stack, so each beginGroup needs its endGroup; the
  // destructor also covers early returns, as in TRzFormState::Restore when nothing was saved.
  TSettingsGroup(QSettings& store, const QString& section) : store_(store) {
    store_.beginGroup(section);
  }
  ~TSettingsGroup() { store_.endGroup(); }

 private:
  QSettings& store_;
};

// Any overlap with a screen's available area counts, however small.
bool OnSomeScreen(const QRect& rect) {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->availableGeometry().intersects(rect)) return true;
  return false;
}

QObject* Component(QObject& window, const QString& name) {
  return name.isEmpty() ? &window : window.findChild<QObject*>(name);
}

QString ValueName(const QString& component, const QByteArray& property) {
  const QString name = QString::fromLatin1(property);
  return component.isEmpty() ? name : component + QLatin1Char('.') + name;
}

}  // namespace

bool TRzFormState::Restore(QWidget& window) const {
  if (!store_) return false;
  TSettingsGroup group(*store_, section_);
  if (!store_->value(QStringLiteral("Saved")).toBool()) return false;
  const int left = store_->value(QStringLiteral("Left")).toInt();
  const int top = store_->value(QStringLiteral("Top")).toInt();
  // "Right" and "Bottom" are left + width and top + height, one more than QRect::right() and
  // QRect::bottom() give: Left 100 and Right 900 make a width of 800.
  const QRect rect(QPoint(left, top), QSize(store_->value(QStringLiteral("Right")).toInt() - left,
                                            store_->value(QStringLiteral("Bottom")).toInt() - top));
  if (rect.isValid()) {
    if (OnSomeScreen(rect))
      window.setGeometry(rect);
    else
      window.resize(rect.size());
  }
  // Set after the geometry, so that leaving the maximized state leads back to the restored
  // rectangle; the OR keeps the window's other state flags.
  if (store_->value(QStringLiteral("Maximized")).toBool())
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
  return true;
}

void TRzFormState::Save(const QWidget& window) const {
  if (!store_) return;
  TSettingsGroup group(*store_, section_);
  // For a maximized window normalGeometry() is the rectangle it had before; where Qt holds none,
  // as for a child widget, it is invalid and the current geometry serves.
  const QRect rect =
      window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  store_->setValue(QStringLiteral("Left"), rect.left());
  store_->setValue(QStringLiteral("Top"), rect.top());
  store_->setValue(QStringLiteral("Right"), rect.left() + rect.width());
  store_->setValue(QStringLiteral("Bottom"), rect.top() + rect.height());
  store_->setValue(QStringLiteral("Maximized"), window.isMaximized());
  store_->setValue(QStringLiteral("Saved"), true);
}

void TRzPropertyStore::AddProperty(const QString& component, const QByteArray& property) {
  properties_.emplace_back(component, property);
}

void TRzPropertyStore::Load(QObject& window) const {
  if (!store_) return;
  TSettingsGroup group(*store_, section_);
  for (const auto& [component, property] : properties_) {
    QObject* object = Component(window, component);
    if (!object) continue;
    const QString name = ValueName(component, property);
    const QVariant current = object->property(property.constData());
    if (current.metaType().id() == QMetaType::QStringList) {
      if (!store_->contains(name + QStringLiteral(".Count"))) continue;
      const int count = store_->value(name + QStringLiteral(".Count")).toInt();
      QStringList lines;
      for (int i = 0; i < count; ++i)
        lines << store_->value(name + QStringLiteral(".Item%1").arg(i)).toString();
      object->setProperty(property.constData(), lines);
    } else if (store_->contains(name)) {
      // An INI file gives back text where a number or flag was saved, so the value is converted to
      // the property's present type; if that fails, the property stays as it is.
      QVariant stored = store_->value(name);
      if (current.isValid() && stored.convert(current.metaType()))
        object->setProperty(property.constData(), stored);
    }
  }
}

void TRzPropertyStore::Save(const QObject& window) const {
  if (!store_) return;
  TSettingsGroup group(*store_, section_);
  for (const auto& [component, property] : properties_) {
    const QObject* object = Component(const_cast<QObject&>(window), component);
    if (!object) continue;
    const QVariant value = object->property(property.constData());
    // A property the object does not have reads as invalid; a value stored for it earlier stays.
    if (!value.isValid()) continue;
    const QString name = ValueName(component, property);
    if (value.metaType().id() == QMetaType::QStringList) {
      const QStringList lines = value.toStringList();
      // When a list shrinks from three lines to one, this writes Count 1 and Item0, and the second
      // loop removes Item1 and Item2, stopping at the first missing number.
      store_->setValue(name + QStringLiteral(".Count"), lines.size());
      for (qsizetype i = 0; i < lines.size(); ++i)
        store_->setValue(name + QStringLiteral(".Item%1").arg(i), lines[i]);
      // Lines of a longer earlier list go.
      for (qsizetype i = lines.size(); store_->contains(name + QStringLiteral(".Item%1").arg(i));
           ++i)
        store_->remove(name + QStringLiteral(".Item%1").arg(i));
    } else {
      store_->setValue(name, value);
    }
  }
}

}  // namespace quelmo
