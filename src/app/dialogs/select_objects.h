// TfrmSelectObjects: the "Select Objects" dialog, a check list of objects by name with a filter.
// Checking a line adds its object to the caller's selection and unchecking removes it, as the
// user goes.
#pragma once

#include <QTimer>
#include <vector>

#include "app/base/quelmo_form.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace quelmo {

class IXNR_BaseInterface;

using TObjectList = std::vector<IXNR_BaseInterface*>;

class TfrmSelectObjects : public TfrmQuelmoForm {
  Q_OBJECT

 public:
  // The filter applies this long after its last change.
  static constexpr int kFilterDelayMs = 200;

  // Both lists belong to the caller and must outlive the dialog.
  TfrmSelectObjects(const TObjectList& available, TObjectList& selected,
                    QWidget* parent = nullptr);

  // Lists the available objects whose names hold the filter text (any case), checked when
  // selected.
  void FillList();
  void CheckAll(bool checked);
  // Closing with nothing selected takes the highlighted line's object.
  void done(int result) override;

  QLineEdit* FilterEdit() const { return edFilter_; }
  QListWidget* ObjectList() const { return lbObjects_; }
  const QTimer& FilterTimer() const { return tmrFilter_; }

 private:
  void ItemChanged(QListWidgetItem* item);

  const TObjectList& available_;
  TObjectList& selected_;
  QLineEdit* edFilter_;
  QListWidget* lbObjects_;
  QTimer tmrFilter_;
};

// Shows the dialog; true when it closed with OK. `selected` changes as the user checks.
bool SelectObjects(const TObjectList& available, TObjectList& selected);

}  // namespace quelmo
