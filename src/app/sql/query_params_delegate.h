// TQueryParamsDelegate: the editors of the query parameters grid. The value of a row is edited
// by its type: a file name with a "..." button for "BLOB", a date editor for "Date", checked
// texts for the other dates and times and the numbers, plain text for "Character" and "GUID".
// The Datatype is a drop-down list that applies the picked type at once.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QLineEdit;

namespace quelmo {

// A file name and a "..." button that asks for an existing file.
class TBlobFileEditor : public QWidget {
  Q_OBJECT

 public:
  TBlobFileEditor(std::function<QString(QWidget*)> choose_file, QWidget* parent);
  QString FileName() const;
  void SetFileName(const QString& name);
  QLineEdit* Edit() const { return edit_; }
  // What the button does: a chosen file becomes the name, which is committed at once.
  void ChooseFile();

 signals:
  void FileChosen(QWidget* editor);

 private:
  std::function<QString(QWidget*)> choose_file_;
  QLineEdit* edit_;
};

class TQueryParamsDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TQueryParamsDelegate(QObject* parent = nullptr);

  // Asks for the file of a "BLOB" row; an empty answer keeps the value. A file dialog unless
  // set.
  std::function<QString(QWidget*)> ChooseFile;

  // Ends an open edit, keeping what it holds.
  void EndEdit();
  // The open editor, or null.
  QWidget* OpenEditor() const { return editor_; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 private:
  QWidget* CreateValueEditor(QWidget* parent, const QModelIndex& index) const;
  void CommitAndClose(QWidget* editor);

  mutable QPointer<QWidget> editor_;
};

}  // namespace quelmo
