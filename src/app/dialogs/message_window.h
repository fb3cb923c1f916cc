// TfrmMessage: the "Messages" window, one row per message with its icon and its text wrapped
// to the window's width, a "Copy to Clipboard" action (Ctrl+C) and Continue / Cancel.
#pragma once

#include <QDialog>
#include <QString>
#include <exception>
#include <utility>
#include <vector>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace quelmo {

// A message and its image in the data module's message images (0 information, 1 warning,
// 2 error, 3 confirmation).
struct TMessageItem {
  QString text;
  int image = 0;
};

class TfrmMessage : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIconColumnWidth = 36;
  static constexpr int kTextColumnWidth = 452;

  explicit TfrmMessage(QWidget* parent = nullptr);

  void SetMessages(const std::vector<TMessageItem>& messages);
  // The height of a row that shows `text`: at least 32, plus a margin of 4.
  int GetRowHeight(const QString& text) const;
  // Every message, a line each.
  void CopyToClipboard() const;

  QTableWidget* Grid() const { return grdMessages_; }
  QCheckBox* OnlyMessagesCheckBox() const { return cbOnlyMessages_; }
  QPushButton* ContinueButton() const { return btnContinue_; }
  QPushButton* CancelButton() const { return btnCancel_; }

 protected:
  // Rows take their heights anew whenever the grid's width changes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateRowHeights();

  std::vector<TMessageItem> messages_;
  QTableWidget* grdMessages_;
  QCheckBox* cbOnlyMessages_;
  QPushButton* btnContinue_;
  QPushButton* btnCancel_;
};

// Shows one message with its image, modally; answers the dialog's result.
int ShowMessageWindow(const QString& text, int image);
// Shows an error's message without the statement the server was given: the text is cut before
// "STATEMENT:" and trimmed.
int ShowErrorWindow(const std::exception& error);
// The text ShowErrorWindow shows.
QString ErrorWindowText(const QString& message);

}  // namespace quelmo
