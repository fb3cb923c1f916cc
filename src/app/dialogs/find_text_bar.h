// pnlFindText: the quick-find bar under the routine pages, hidden until Quick Find opens it.
// It searches the current routine's source once there is one; until then it only takes text.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;
class QPushButton;

namespace quelmo {

class TFindTextBar : public QWidget {
  Q_OBJECT

 public:
  explicit TFindTextBar(QWidget* parent = nullptr);

  QLineEdit* Edit() const { return edFindText_; }
  // Shows the bar and focuses its edit.
  void Open();

 signals:
  void FindNext(const QString& text);
  void FindPrevious(const QString& text);
  void TextChanged(const QString& text);

 private:
  QLineEdit* edFindText_;
  QToolButton* btnFindClose_;
  QPushButton* btnFindNext_;
  QPushButton* btnFindPrevious_;
};

}  // namespace quelmo
