/*
 * Keeps the parameter grid, the bound statement and the history of earlier runs in step.
 * BindStatement turns the statement's input parameters into typed rows, the user edits them
 * through the delegate, and TakeParamValues turns them into values that can be applied elsewhere.
 * StoreValues writes the rows to the history as text with markers, and PickHistoryRow reads that
 * text back into rows of the same name. CheckHistory has to come before BindStatement, since it
 * may call Clear, which drops the rows and the statement. The statement and the history are only
 * pointed to, not owned.
 */
#include "app/sql/query_params_frame.h"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/base/memory_shortage.h"
#include "app/editor/param_values_cache.h"
#include "app/sql/query_param_history_model.h"
#include "app/sql/query_param_values.h"
#include "app/sql/query_params_delegate.h"
#include "app/sql/query_params_model.h"
#include "db/statement.h"
#include "foundation/assertion.h"

namespace quelmo {

namespace {

constexpr int kHistoryColumnWidth = 128;

// Unlike an ASCII comparison, this also treats letters such as "É" and "é" as equal.
bool SameName(const std::string& a, const std::string& b) {
  return QString::compare(QString::fromStdString(a), QString::fromStdString(b),
                          Qt::CaseInsensitive) == 0;
}

// A history tag is a plain int; one outside the list of types becomes "Unknown" instead of an
// invalid enum value.
TParamDataType TypeOfTag(int tag) {
  return tag >= 0 && tag < kParamDataTypeCount ? static_cast<TParamDataType>(tag) : pdtUnknown;
}

}  // namespace

TfrmEditQueryParamsFrame::TfrmEditQueryParamsFrame(QWidget* owner, TParamValuesCache* history)
    : TfrmQuelmoFrame(owner),
      history_(history),
      model_(new TQueryParamsModel(this)),
      delegate_(new TQueryParamsDelegate(this)),
      grid_(new QTableView(this)),
      history_model_(new TQueryParamHistoryModel(this)),
      history_view_(new QTableView(this)) {
  Assert(history_ != nullptr);
  // The model goes in first: the header has no sections to size until then.
  grid_->setModel(model_);
  grid_->setItemDelegate(delegate_);
  grid_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->hide();
  const int row_height = fontMetrics().height() + 8;
  grid_->verticalHeader()->setDefaultSectionSize(row_height);
  QHeaderView* header = grid_->horizontalHeader();
  header->setSectionResizeMode(TQueryParamsModel::kValueColumn, QHeaderView::Stretch);
  header->resizeSection(TQueryParamsModel::kNameColumn, 160);
  header->resizeSection(TQueryParamsModel::kNullColumn, 48);
  header->resizeSection(TQueryParamsModel::kTypeColumn, 120);

  history_view_->setModel(history_model_);
  history_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  history_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  history_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  history_view_->setShowGrid(true);
  history_view_->setWordWrap(false);
  history_view_->verticalHeader()->setDefaultSectionSize(row_height);
  // setModel creates the view's selection model, so this connection can only be made after it.
  connect(history_view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          WithinMemory(QStringLiteral("take the values from the history"), TellShortageInBox,
                       [this] { HistorySelectionChanged(); }));

  auto* history_panel = new QWidget(this);
  auto* history_layout = new QVBoxLayout(history_panel);
  history_layout->setContentsMargins(0, 0, 0, 0);
  history_layout->addWidget(new QLabel(QStringLiteral("Parameter History"), history_panel));
  history_layout->addWidget(history_view_);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->addWidget(grid_);
  splitter->addWidget(history_panel);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);
}

std::vector<TInputParamName> TfrmEditQueryParamsFrame::GetInputParamNames(
    const TXNR_Statement& statement) {
  // The qualifier picks the free function; without it the member would call itself.
  return quelmo::GetInputParamNames(statement);
}

void TfrmEditQueryParamsFrame::CheckHistory(const TXNR_Statement& statement) {
  const std::vector<TInputParamName> names = GetInputParamNames(statement);
  if (names.empty()) return;
  // One shared name is enough: a history that knows "id" survives a statement with "id" and
  // "city", but not one with "city" alone. An empty history also ends in Clear.
  for (int i = 0; i < history_->Count(); ++i) {
    const TParamValuesEntry* entry = history_->GetEntry(i);
    for (const TInputParamName& name : names) {
      if (entry->Find(name.Name) != nullptr) return;
    }
  }
  Clear();
}

void TfrmEditQueryParamsFrame::BindStatement(TXNR_Statement* statement) {
  statement_ = statement;
  std::vector<TQueryParamRow> rows;
  if (statement_ != nullptr) {
    // Read once, so that all rows filled in with the present time agree.
    const TSqlDateTime now = model_->Now();
    for (TInputParamName& name : GetInputParamNames(*statement_)) {
      TQueryParamRow row;
      // The first parameter of a name decides the type for all of them; it is read here because
      // Indexes is moved away below.
      row.Type = ParamDataTypeOfField(statement_->GetParamDataType(name.Indexes.front()));
      if (row.Type == pdtUnknown) row.Value = kParamNotSupportedText;
      row.Name = std::move(name.Name);
      row.ParamIndexes = std::move(name.Indexes);
      // Name lookup would stop at the member ConvertRowValue(int), hence the qualifier. The row's
      // type must be set by now.
      quelmo::ConvertRowValue(row, now);
      rows.push_back(std::move(row));
    }
  }
  model_->SetRows(std::move(rows));
}

void TfrmEditQueryParamsFrame::ConvertRowValue(int row) {
  // Setting the type the row already has runs the conversion again and tells the views.
  model_->ChangeType(row, model_->Row(row).Type);
}

TQueryParamValues TfrmEditQueryParamsFrame::TakeParamValues() {
  Assert(statement_ != nullptr);
  // Text still in an open editor is not in the model yet; without this the run would use the old
  // value.
  delegate_->EndEdit();
  return TQueryParamValues::Take(model_->Rows(), *statement_, max_allowed_packet_);
}

void TfrmEditQueryParamsFrame::ApplyParamValues() {
  TakeParamValues().ApplyTo(*statement_);
}

// Takes the model as it stands, so an open edit counts only if TakeParamValues has ended it. NULL
// and empty text get markers of their own to stay apart: "<nullstr>" and "<emptystr>". An
// "Unknown" row counts as NULL, which keeps its "[not supported]" text out of the history.
void TfrmEditQueryParamsFrame::StoreValues() {
  TParamValuesEntry* entry = history_->AddEntry();
  for (const TQueryParamRow& row : model_->Rows()) {
    std::string value(row.IsNull || row.Type == pdtUnknown ? kParamNullMarker
                      : row.Value.empty()                  ? kParamEmptyMarker
                                                           : std::string_view(row.Value));
    entry->Add(row.Name, std::move(value), row.Type);
  }
  history_->RemoveDuplicates();
  FillHistoryView();
}

void TfrmEditQueryParamsFrame::FillHistoryView() {
  // Refilling can change the selection; the flag keeps HistorySelectionChanged from writing a
  // history row over the user's values.
  filling_history_ = true;
  history_view_->setUpdatesEnabled(false);
  history_model_->Fill(*history_);
  for (int column = 0; column < history_model_->columnCount(); ++column) {
    history_view_->setColumnWidth(column, kHistoryColumnWidth);
  }
  history_view_->setUpdatesEnabled(true);
  filling_history_ = false;
}

void TfrmEditQueryParamsFrame::HistorySelectionChanged() {
  if (filling_history_) return;
  const QModelIndexList rows = history_view_->selectionModel()->selectedRows();
  if (!rows.isEmpty()) PickHistoryRow(rows.front().row());
}

void TfrmEditQueryParamsFrame::PickHistoryRow(int row) {
  const TParamValuesEntry* entry = history_model_->Entry(row);
  if (entry == nullptr) return;
  // An editor left open would later write its old text over the picked value.
  delegate_->EndEdit();
  for (int column = 0; column < history_model_->columnCount(); ++column) {
    const std::string name = history_model_->ColumnName(column);
    // The entry may lack a column's name; that name then counts as NULL of type "Unknown".
    const TParamValueLine* line = entry->Find(name);
    const std::string value = line ? line->value : std::string(kParamNullMarker);
    const TParamDataType type = line ? TypeOfTag(line->tag) : pdtUnknown;
    for (int target = 0; target < model_->rowCount(); ++target) {
      if (!SameName(model_->Row(target).Name, name)) continue;
      // The type comes first because the conversion works on the old text and clears NULL; the
      // stored text then goes in unconverted. In the other order a stored NULL of an Integer row
      // would be lost.
      model_->ChangeType(target, type);
      if (value == kParamNullMarker) {
        model_->SetValue(target, {}, true);
      } else {
        model_->SetValue(target, value == kParamEmptyMarker ? std::string() : value, false);
      }
    }
  }
}

void TfrmEditQueryParamsFrame::Clear() {
  // No editor may stay open on a row that is about to go.
  delegate_->EndEdit();
  model_->SetRows({});
  // From here on TakeParamValues must not be called until BindStatement gives a statement.
  statement_ = nullptr;
  history_->Clear();
  FillHistoryView();
}

std::vector<TParamDataType> TfrmEditQueryParamsFrame::RowTypes() const {
  std::vector<TParamDataType> types;
  for (const TQueryParamRow& row : model_->Rows()) types.push_back(row.Type);
  return types;
}

}  // namespace quelmo
