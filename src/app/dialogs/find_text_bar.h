// pnlFindText: the quick-find bar under the routine pages, hidden until Quick Find opens it.
// The main window searches the current page's editor with its text: anew from the start as the
// text changes, onwards by Next and back by Previous.
#pragma once

#include <QWidget>

class QKeyEvent;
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

 protected:
  // Esc closes the bar.
  void keyPressEvent(QKeyEvent* event) override;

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
