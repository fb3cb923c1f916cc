/*
 * Shows one routine's source in a read-only Scintilla editor with gutter marks, line colours and
 * hints, the parser's messages below it, and keeps the routine's watches and added variables.
 * Marks are state first and drawing second: methods change the line sets and the execution and
 * highlighted lines, then Redraw rebuilds everything visible from them. LoadSourceAndMessages
 * empties that state, so MarkStatementLines and ShowBreakpointMarks have to follow it. Breakpoint
 * changes go to the owner's callbacks where these are set, and straight to the routine otherwise.
 * Lines count from zero; the message list shows them from one.
 */
#include "app/debug/debug_single_procedure_frame.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <vector>

#include "app/base/gutter_images.h"
#include "app/editor/gutter_objects.h"
#include "app/editor/syntax_editor.h"
#include "app/editor/syntax_memo.h"
#include "debugger/begin_end_block.h"
#include "debugger/debug_procedure.h"
#include "debugger/debug_statement.h"
#include "debugger/debug_watch_values.h"
#include "schema/schema_types.h"

namespace quelmo {
namespace {

// The execution point has a band of its own after the line numbers (a plain editor leaves the
// fold band empty), so it never hides a breakpoint.
constexpr int kExecutionBand = TSyntaxMemo::kFoldBand;
// Width in pixels of the marks band and of the execution band; GutterPointOfLine aims at half of
// it.
constexpr int kBandWidth = 14;

// Line colours: background markers (outside every band's mask, so Scintilla paints them as the
// line's background) and text-colour indicators, one pair per kind of line.
enum TLineColour { lcBreakpoint, lcDisabledBreakpoint, lcHighlight, lcCount };
// A TLineColour is added to this base, so the three kinds use markers 26 to 28, with lcHighlight
// at 28. A new kind takes the next number, which must stay out of the bands' masks.
constexpr int kFirstLineMarker = 26;
// Runs parallel to the markers: indicators 8 to 10, lcHighlight at 10. Both bases are indexed by
// the same TLineColour, so a line's background and text colour stay a pair.
constexpr int kFirstLineIndicator = 8;

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Gutter images take marker numbers counted from kFirstImageMarker, in the order of their gi
// constants. SetupGutter needs the number to build the mask of the execution band.
int ExecutionMarker() {
  return TSyntaxMemo::kFirstImageMarker + giExecutionPoint;
}

}  // namespace

// `routine` may be null, as the methods that read it check for that. The constructor builds the
// controls only: the text and the marks come with LoadSourceAndMessages, MarkStatementLines and
// ShowBreakpointMarks.
TfrmDebugSingleProcedureFrame::TfrmDebugSingleProcedureFrame(QWidget* parent,
                                                             TDebugProcedure* routine)
    : TfrmQuelmoFrame(parent),
      routine_(routine),
      memProcedure_(new TSyntaxMemo(this)),
      splitterSyntaxCheck_(new QSplitter(Qt::Vertical, this)),
      tvMessages_(new QTreeWidget(this)),
      pmGutter_(new QMenu(this)),
      pmEditor_(new QMenu(this)) {
  setObjectName(QStringLiteral("TfrmDebugSingleProcedureFrame"));
  memProcedure_->setObjectName(QStringLiteral("memProcedure"));
  SetupSyntaxMemo(kDatasourceKindMySQL, *memProcedure_, false, true);
  memProcedure_->setReadOnly(true);
  memProcedure_->setTabWidth(4);
  SetupGutter();
  SetupEditorMenu();
  splitterSyntaxCheck_->setObjectName(QStringLiteral("splitterSyntaxCheck"));
  tvMessages_->setObjectName(QStringLiteral("tvMessages"));
  tvMessages_->setRootIsDecorated(false);
  tvMessages_->setHeaderLabels({QString(), QStringLiteral("Line"), QStringLiteral("Message")});
  tvMessages_->setColumnWidth(0, 20);
  tvMessages_->setColumnWidth(1, 40);
  tvMessages_->headerItem()->setTextAlignment(1, Qt::AlignRight);
  splitterSyntaxCheck_->addWidget(memProcedure_);
  splitterSyntaxCheck_->addWidget(tvMessages_);
  splitterSyntaxCheck_->setStretchFactor(0, 4);
  splitterSyntaxCheck_->setStretchFactor(1, 1);
  tvMessages_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitterSyntaxCheck_);
  connect(tvMessages_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // Row i of the list is messages_[i], because LoadSourceAndMessages fills the list in that
    // order. No current item, as after clearing the list, gives -1 and is ignored.
    const int row = item == nullptr ? -1 : tvMessages_->indexOfTopLevelItem(item);
    if (row < 0 || row >= int(messages_.size())) return;
    const TSourceInfo& source = messages_[row].Source;
    // A message without a position has a negative line and leaves the caret alone; a negative
    // column with a valid line means the line's start.
    if (source.Line < 0) return;
    MoveCaret(source.Line, std::max(0, source.Column));
    memProcedure_->setFocus();
  });
}

TfrmDebugSingleProcedureFrame::~TfrmDebugSingleProcedureFrame() = default;

void TfrmDebugSingleProcedureFrame::SetupGutter() {
  TSyntaxMemo& editor = *memProcedure_;
  // A margin's mask has one bit for each marker it draws: marker 5 would be 1 << 5, or 32. The
  // execution marker's bit is taken out of the marks band and is the only one in its own band, so
  // the image is drawn once.
  const int execution_bit = 1 << ExecutionMarker();
  const int marks = int(editor.marginMarkerMask(TSyntaxMemo::kMarksBand));
  editor.setMarginMarkerMask(TSyntaxMemo::kMarksBand, marks & ~execution_bit);
  editor.setMarginType(kExecutionBand, QsciScintilla::SymbolMargin);
  editor.setMarginMarkerMask(kExecutionBand, execution_bit);
  editor.setMarginWidth(kExecutionBand, kBandWidth);
  editor.setMarginWidth(TSyntaxMemo::kMarksBand, kBandWidth);
  // QScintilla reports clicks only for sensitive margins; without this neither band would toggle a
  // breakpoint or open the menu.
  for (int band : {int(TSyntaxMemo::kMarksBand), kExecutionBand})
    editor.setMarginSensitivity(band, true);

  // A filled current line would paint over the marked lines' colours (white text on the caret
  // line's pale yellow at the execution point): it is framed instead.
  editor.setCaretLineFrameWidth(2);
  const QPalette palette = editor.palette();
  // A disabled breakpoint's line is lime and red as an enabled one's is red and white, toned
  // down so its text reads as well as any other line's.
  const QColor backgrounds[lcCount] = {Qt::red, QColor(0xC8, 0xF5, 0xB4),
                                       palette.color(QPalette::Highlight)};
  const QColor texts[lcCount] = {Qt::white, QColor(0xA0, 0x10, 0x10),
                                 palette.color(QPalette::HighlightedText)};
  // The marker paints the background and the indicator recolours the text, as a background marker
  // alone would leave the syntax colours, unreadable on red.
  for (int colour = 0; colour < lcCount; ++colour) {
    editor.markerDefine(QsciScintilla::Background, kFirstLineMarker + colour);
    editor.setMarkerBackgroundColor(backgrounds[colour], kFirstLineMarker + colour);
    editor.indicatorDefine(QsciScintilla::TextColorIndicator, kFirstLineIndicator + colour);
    editor.setIndicatorForegroundColor(texts[colour], kFirstLineIndicator + colour);
  }

  connect(&editor, &QsciScintilla::marginClicked, this,
          [this](int, int line, Qt::KeyboardModifiers) { ToggleBreakpointAtLine(line); });
  connect(&editor, &QsciScintilla::marginRightClicked, this,
          [this](int, int line, Qt::KeyboardModifiers) {
            // popup() returns while the menu is still open, so its actions find their line in
            // gutter_line_ rather than on the stack.
            GutterMenuForLine(line)->popup(QCursor::pos());
          });
  pmGutter_->setObjectName(QStringLiteral("pmGutter"));
}

// Whether an action is enabled is decided each time the menu opens, since the callbacks are set
// after construction and the selection changes. Add Variable needs a selection; Add Watch does
// not, and passes an empty text on to its callback.
void TfrmDebugSingleProcedureFrame::SetupEditorMenu() {
  pmEditor_->setObjectName(QStringLiteral("pmEditor"));
  QAction* add_variable = pmEditor_->addAction(QStringLiteral("Add Variable"));
  add_variable->setObjectName(QStringLiteral("aAddVariable"));
  connect(add_variable, &QAction::triggered, this, [this] {
    if (OnAddVariable && !SelectedText().isEmpty()) OnAddVariable(SelectedText());
  });
  QAction* add_watch = pmEditor_->addAction(QStringLiteral("Add Watch"));
  add_watch->setObjectName(QStringLiteral("aAddWatch"));
  connect(add_watch, &QAction::triggered, this, [this] {
    if (OnAddWatch) OnAddWatch(SelectedText());
  });
  connect(pmEditor_, &QMenu::aboutToShow, this, [this, add_variable, add_watch] {
    add_variable->setEnabled(bool(OnAddVariable) && !SelectedText().isEmpty());
    add_watch->setEnabled(bool(OnAddWatch));
  });
  // With this policy the editor emits customContextMenuRequested instead of opening a menu of its
  // own.
  memProcedure_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(memProcedure_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmEditor_->popup(memProcedure_->mapToGlobal(at)); });
  // A scroll area's mouse and tooltip events arrive at its viewport, so the filter has to sit
  // there and not on the editor.
  memProcedure_->viewport()->installEventFilter(this);
}

// Handles two events of the viewport, the context menu and the tooltip, and passes others to the
// base class. Returning true stops the event before the editor sees it.
bool TfrmDebugSingleProcedureFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == memProcedure_->viewport() && event->type() == QEvent::ContextMenu) {
    // A right-click on the gutter has the gutter's menu (marginRightClicked), not the text's.
    auto* menu = static_cast<QContextMenuEvent*>(event);
    // The margins lie inside the viewport, so x is comparable with their total width: with a
    // gutter of 60 pixels a right-click at x = 10 is stopped and one at x = 90 reaches the text's
    // menu. A menu asked for by keyboard is let through wherever it would open.
    return menu->reason() == QContextMenuEvent::Mouse && menu->pos().x() < GutterWidth();
  }
  if (watched != memProcedure_->viewport() || event->type() != QEvent::ToolTip)
    return TfrmQuelmoFrame::eventFilter(watched, event);
  auto* help = static_cast<QHelpEvent*>(event);
  // Returns -1 when no character is near the mouse; the word then stays empty and no variable hint
  // is looked for.
  const long position = memProcedure_->SendScintilla(
      QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE, (unsigned long)help->pos().x(),
      long(help->pos().y()));
  QString word;
  if (position >= 0) {
    // The last argument restricts the search to word characters, so over an operator or a blank
    // start equals end and there is no word.
    const long start = memProcedure_->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION,
                                                    (unsigned long)position, 1l);
    const long end = memProcedure_->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION,
                                                  (unsigned long)position, 1l);
    // Scintilla positions are byte offsets, so the word is cut from the UTF-8 bytes. In "é = a"
    // the variable stands at byte 5 but at character 4, and cutting from a QString would miss it.
    const std::string bytes = memProcedure_->TextBytes();
    if (start >= 0 && end > start && end <= long(bytes.size()))
      word = QString::fromUtf8(bytes.data() + start, qsizetype(end - start));
  }
  const QString hint = word.isEmpty() ? QString() : HintFor(word);
  if (hint.isEmpty()) {
    // The editor's own hints (the gutter marks') still show.
    return TfrmQuelmoFrame::eventFilter(watched, event);
  }
  QToolTip::showText(help->globalPos(), hint, memProcedure_->viewport());
  return true;
}

// Trimmed, so a selection of blanks counts as none.
QString TfrmDebugSingleProcedureFrame::SelectedText() const {
  return memProcedure_->selectedText().trimmed();
}

// Ids come from a counter shared with the added variables and are not reused after a removal, so a
// late value cannot land on a newer watch. The same expression may be watched twice.
int TfrmDebugSingleProcedureFrame::AddWatch(const std::string& expression) {
  TFrameWatch watch;
  watch.Id = next_watch_id_++;
  watch.Watch.Expression = expression;
  watches_.push_back(std::move(watch));
  return watches_.back().Id;
}

// The pointer leads into watches_ and is valid until a watch is added or removed; keep the id for
// anything longer.
TFrameWatch* TfrmDebugSingleProcedureFrame::FindWatch(int id) {
  for (TFrameWatch& watch : watches_)
    if (watch.Id == id) return &watch;
  return nullptr;
}

void TfrmDebugSingleProcedureFrame::RemoveWatch(int id) {
  std::erase_if(watches_, [id](const TFrameWatch& watch) { return watch.Id == id; });
}

// An id that is no longer there is ignored, as a watch may be removed while its value is being
// computed.
void TfrmDebugSingleProcedureFrame::SetWatchValue(int id, const std::string& text) {
  if (TFrameWatch* watch = FindWatch(id)) watch->Watch.ValueText = text;
}

// Expressions are compared exactly: a second "a" is refused and changes nothing, while "A" is
// taken as another variable. The value is stored at once, so the new entry needs no further
// evaluation to show it.
bool TfrmDebugSingleProcedureFrame::AddVariable(const std::string& expression,
                                                const std::string& value_text) {
  for (const TFrameWatch& added : added_variables_)
    if (added.Watch.Expression == expression) return false;
  TFrameWatch added;
  added.Id = next_watch_id_++;
  added.Watch.Expression = expression;
  added.Watch.ValueText = value_text;
  added_variables_.push_back(std::move(added));
  return true;
}

void TfrmDebugSingleProcedureFrame::SetAddedVariableValue(int id, const std::string& text) {
  for (TFrameWatch& added : added_variables_)
    if (added.Id == id) added.Watch.ValueText = text;
}

// Replaces the whole set of hints. `running` decides what HintFor says about a variable that has
// no value here.
void TfrmDebugSingleProcedureFrame::SetVariableHints(bool running,
                                                     std::vector<TVariableHint> hints) {
  hints_running_ = running;
  hints_ = std::move(hints);
}

// Looks for a value first and, outside a run, then for a known variable name. The word keeps the
// spelling of the text: over "Total", a hint named "total" with the text 5 gives "Total = 5".
QString TfrmDebugSingleProcedureFrame::HintFor(const QString& word) const {
  const std::string name = word.toStdString();
  for (const TVariableHint& hint : hints_)
    if (hint.Name.size() == name.size() &&
        std::equal(name.begin(), name.end(), hint.Name.begin(), [](char a, char b) {
          // tolower is undefined for negative values, which bytes of non-ASCII letters have where
          // char is signed, hence the casts. The sizes were compared before, so std::equal cannot
          // read past the hint's name.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        }))
      return QStringLiteral("%1 = %2").arg(word, ToQString(hint.Text));
  // Only a word that names a variable of the routine gets the hint.
  if (!hints_running_)
    for (const QString& variable : variable_names_)
      if (variable.compare(word, Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(kNoRunningInstance);
  // An empty result lets eventFilter hand the tooltip on to the base class.
  return {};
}

// The one menu is emptied and filled again on each call, because its captions and enabled states
// depend on the line's breakpoint.
QMenu* TfrmDebugSingleProcedureFrame::GutterMenuForLine(int line) {
  gutter_line_ = line;
  pmGutter_->clear();
  pmGutter_->addAction(QStringLiteral("Toggle Breakpoint"), this,
                       [this] { ToggleBreakpointAtLine(gutter_line_); });
  const TBreakPointInfo* breakpoint = FindBreakpointAtLine(line);
  const bool disabled = breakpoint != nullptr && breakpoint->Disabled;
  // An enabled breakpoint offers "Disable", a disabled one "Enable". A line without a breakpoint
  // also reads "Enable", but the action is greyed out.
  QAction* enable = pmGutter_->addAction(
      QStringLiteral("%1 Breakpoint")
          .arg(breakpoint != nullptr && !disabled ? QStringLiteral("Disable")
                                                  : QStringLiteral("Enable")),
      this, [this] {
        // Looked up again when the action is chosen, as the breakpoint may have gone while the
        // menu was open.
        TBreakPointInfo* at = FindBreakpointAtLine(gutter_line_);
        if (at == nullptr) return;
        if (OnSetBreakpointEnabled) {
          // The second argument is the wanted enabled state, so passing the present Disabled flag
          // flips it: a disabled breakpoint passes true and is enabled.
          OnSetBreakpointEnabled(at, at->Disabled);
          return;
        }
        at->Disabled = !at->Disabled;
        ShowBreakpointMarks();
        emit BreakpointsChanged();
      });
  enable->setEnabled(breakpoint != nullptr);
  if (OnBreakpointProperties) {
    QAction* properties =
        pmGutter_->addAction(QStringLiteral("Breakpoint Properties"), this, [this] {
          if (TBreakPointInfo* at = FindBreakpointAtLine(gutter_line_)) OnBreakpointProperties(at);
        });
    properties->setEnabled(breakpoint != nullptr);
  }
  return pmGutter_;
}

// Exchanges the pointer only. The marks drawn stay those of the former routine until
// MarkStatementLines and ShowBreakpointMarks read the new one.
void TfrmDebugSingleProcedureFrame::SetRoutine(TDebugProcedure* routine) {
  routine_ = routine;
}

void TfrmDebugSingleProcedureFrame::LoadSourceAndMessages(const std::string& source,
                                                          std::vector<TParserMessage> messages,
                                                          const std::string& sql_mode) {
  memProcedure_->SetSqlMode(sql_mode);
  // Scintilla refuses any change to a read-only text, its replacement too.
  memProcedure_->setReadOnly(false);
  memProcedure_->SetTextBytes(source);
  memProcedure_->setReadOnly(true);
  // The old line numbers mean nothing in the new text, so marks, execution point and highlight are
  // dropped before Redraw.
  statement_lines_.clear();
  breakpoint_lines_.clear();
  execution_line_ = current_line_ = highlighted_line_ = -1;
  messages_ = std::move(messages);
  tvMessages_->clear();
  QStyle* style = this->style();
  for (const TParserMessage& message : messages_) {
    auto* item = new QTreeWidgetItem(tvMessages_);
    const QStyle::StandardPixmap icon =
        message.Severity == TDebugMessageSeverity::Error     ? QStyle::SP_MessageBoxCritical
        : message.Severity == TDebugMessageSeverity::Warning ? QStyle::SP_MessageBoxWarning
                                                             : QStyle::SP_MessageBoxInformation;
    item->setIcon(0, style->standardIcon(icon));
    // Lines are stored from zero: 0 is shown as "1", and a negative line, which has no place in
    // the text, as "-".
    item->setText(1, message.Source.Line < 0 ? QStringLiteral("-")
                                             : QString::number(message.Source.Line + 1));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, QString::fromStdString(message.Text));
  }
  // The pane takes up room only when there is something to list.
  tvMessages_->setVisible(!messages_.empty());
  Redraw();
}

bool TfrmDebugSingleProcedureFrame::HasParseErrors() const {
  for (const TParserMessage& message : messages_)
    if (message.Severity == TDebugMessageSeverity::Error) return true;
  return false;
}

// Reads two things from the routine: the lines that get a statement mark, and the variable names
// HintFor recognises outside a run. Without a routine both end up empty.
void TfrmDebugSingleProcedureFrame::MarkStatementLines() {
  statement_lines_.clear();
  variable_names_.clear();
  auto names = [this](const TDebugVariableList& variables) {
    for (const auto& variable : variables) variable_names_.push_back(ToQString(variable->Name));
  };
  if (routine_ != nullptr) {
    names(routine_->Variables);
    for (TInterpretedDebugStatement* statement : routine_->GetStatements()) {
      // A statement without source info has no line to mark. Lines form a set, so several
      // statements on one line give one mark.
      if (statement->SourceInfo != nullptr) statement_lines_.insert(statement->GetLine());
      // Variables declared inside a BEGIN ... END block are held by the block and not by the
      // routine, so each block's list is added too.
      if (auto* block = dynamic_cast<TDebugBeginEndBlock*>(statement)) names(block->Variables);
    }
  }
  Redraw();
}

// Takes a fresh copy of the routine's breakpoints, where the mapped value is true for an enabled
// one. It has to be called after each change to them, as Redraw looks only at the copy.
void TfrmDebugSingleProcedureFrame::ShowBreakpointMarks() {
  breakpoint_lines_.clear();
  if (routine_ != nullptr)
    for (const auto& breakpoint : routine_->Breakpoints)
      breakpoint_lines_[breakpoint->Line] = !breakpoint->Disabled;
  Redraw();
}

// Removes the mark without touching the routine's list; a later ShowBreakpointMarks again shows
// whatever that list holds.
void TfrmDebugSingleProcedureFrame::MarkBreakpointDeleted(int line) {
  breakpoint_lines_.erase(line);
  Redraw();
}

TBreakPointInfo* TfrmDebugSingleProcedureFrame::FindBreakpointAtLine(int line) const {
  return routine_ == nullptr ? nullptr : routine_->FindBreakpoint(line);
}

// With OnToggleBreakpoint set the owner does the whole change, and this method neither redraws nor
// emits BreakpointsChanged. Otherwise it changes the routine itself: an existing breakpoint is
// removed, else one is added.
void TfrmDebugSingleProcedureFrame::ToggleBreakpointAtLine(int line) {
  if (routine_ == nullptr || line < 0) return;
  if (OnToggleBreakpoint) {
    OnToggleBreakpoint(routine_, line);
    return;
  }
  if (TBreakPointInfo* existing = routine_->FindBreakpoint(line)) {
    routine_->RemoveBreakpoint(existing);
  } else if (routine_->AddBreakpoint(line) == nullptr) {
    return;  // no statement starts on the line
  }
  ShowBreakpointMarks();
  emit BreakpointsChanged();
}

// Null stands for the routine's END, which is marked on the last line that is not blank.
// current_line_ is -1 in that case, so ShowLine has no statement to return to.
void TfrmDebugSingleProcedureFrame::ShowExecutionPoint(const TDebugStatement* current) {
  highlighted_line_ = -1;
  if (current != nullptr) {
    current_line_ = current->GetLine();
    MoveCaret(current_line_, current->GetColumn());
    execution_line_ = current_line_;
  } else {
    current_line_ = -1;
    execution_line_ = EndLine();
    MoveCaret(execution_line_, 0);
  }
  Redraw();
}

// current_line_ is kept, so ShowLine with a negative line still finds the last statement shown.
void TfrmDebugSingleProcedureFrame::ClearExecutionPoint() {
  execution_line_ = -1;
  Redraw();
}

// Unlike ClearExecutionPoint it also reads the breakpoints from the routine again; the redraw
// happens in ShowBreakpointMarks.
void TfrmDebugSingleProcedureFrame::ClearExecutionMarks() {
  execution_line_ = -1;
  ShowBreakpointMarks();
}

// A negative line means the current statement's: with current_line_ at 12, ShowLine(-1) highlights
// 12. If that is negative as well, the call just removes the former highlight.
void TfrmDebugSingleProcedureFrame::ShowLine(int line) {
  highlighted_line_ = -1;
  if (line < 0) line = current_line_;
  if (line >= 0) {
    MoveCaret(line, 0);
    highlighted_line_ = line;
  }
  Redraw();
}

// Changes the editor's selection only, so no redraw is needed. A line outside the text is ignored.
void TfrmDebugSingleProcedureFrame::SelectLine(int line, bool focus) {
  if (line < 0 || line >= memProcedure_->LineCount()) return;
  // Selected from its end back to its start: the caret stands at the start.
  memProcedure_->SendScintilla(QsciScintillaBase::SCI_SETSEL, (unsigned long)LineEnd(line),
                               LineStart(line));
  if (focus) memProcedure_->setFocus();
}

int TfrmDebugSingleProcedureFrame::CaretLine() const {
  return memProcedure_->CaretLine();
}

// The editor returns a line with its line end; both characters of "\r\n" have to go, hence a loop.
QString TfrmDebugSingleProcedureFrame::LineText(int line) const {
  QString text = memProcedure_->text(line);
  while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}

// The margins are painted inside the viewport, so this is the widget whose coordinates
// GutterPointOfLine uses.
QWidget* TfrmDebugSingleProcedureFrame::Gutter() const {
  return memProcedure_->viewport();
}

// Adds up the widths of all margins, line numbers included, as eventFilter must tell the whole
// gutter from the text.
int TfrmDebugSingleProcedureFrame::GutterWidth() const {
  int width = 0;
  const long margins = memProcedure_->SendScintilla(QsciScintillaBase::SCI_GETMARGINS);
  for (long margin = 0; margin < margins; ++margin)
    width += int(memProcedure_->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN,
                                              (unsigned long)margin));
  return width;
}

// Looks at the marks band only, so an execution point on the line does not hide what else is
// there. An image other than the two breakpoint ones counts as a statement mark.
TGutterMark TfrmDebugSingleProcedureFrame::MarkAt(int line) const {
  const TGutterObject* object = nullptr;
  for (const auto& candidate : memProcedure_->GutterObjects())
    if (candidate->Line() == line && candidate->Band() == TSyntaxMemo::kMarksBand)
      object = candidate.get();
  if (object == nullptr) return TGutterMark::None;
  switch (object->Image()) {
    case giEnabledBreakpoint:
      return TGutterMark::Breakpoint;
    case giDisabledBreakpoint:
      return TGutterMark::DisabledBreakpoint;
    default:
      return TGutterMark::Statement;
  }
}

// The middle of the line's height, 7 pixels from the left edge: a line drawn at y = 40 and 16
// pixels high gives (7, 48).
QPoint TfrmDebugSingleProcedureFrame::GutterPointOfLine(int line) const {
  const long position = memProcedure_->PositionOf(line, 0);
  const int y = int(memProcedure_->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul,
                                                 position));
  const int height = int(memProcedure_->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT,
                                                      (unsigned long)line));
  return {kBandWidth / 2, y + height / 2};
}

long TfrmDebugSingleProcedureFrame::LineStart(int line) const {
  return memProcedure_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                      (unsigned long)line);
}

// The position before the line-end characters, so a selection or a coloured range stops at the
// last visible character.
long TfrmDebugSingleProcedureFrame::LineEnd(int line) const {
  return memProcedure_->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION,
                                      (unsigned long)line);
}

// Searches upwards past blank lines: in ten lines whose last two are blank the result is 7. An
// entirely blank text gives 0.
int TfrmDebugSingleProcedureFrame::EndLine() const {
  for (int line = memProcedure_->LineCount() - 1; line >= 0; --line)
    if (!LineText(line).trimmed().isEmpty()) return line;
  return 0;
}

// A line outside the text leaves the caret where it is, so callers may pass a line taken from an
// older text or -1.
void TfrmDebugSingleProcedureFrame::MoveCaret(int line, int column) {
  if (line < 0 || line >= memProcedure_->LineCount()) return;
  memProcedure_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
                               (unsigned long)memProcedure_->PositionOf(line, column));
  memProcedure_->ensureLineVisible(line);
}

// Draws the whole state again rather than the difference, so callers only change the fields and
// call this. The order matters: old marks go first, then images are set, then the line colours are
// cleared and painted.
void TfrmDebugSingleProcedureFrame::Redraw() {
  TSyntaxMemo& editor = *memProcedure_;
  // The marks band: a statement mark, replaced by a breakpoint's image where one stands.
  std::vector<int> marked;
  // The lines are collected before anything is removed, because RemoveGutterObjects changes the
  // list this loop walks.
  for (const auto& object : editor.GutterObjects()) marked.push_back(object->Line());
  for (int line : marked) RemoveGutterObjects(editor, line, -1);
  // The union of both sets: a breakpoint gets its image even on a line that has no statement mark.
  std::set<int> lines = statement_lines_;
  for (const auto& [line, enabled] : breakpoint_lines_) lines.insert(line);
  for (int line : lines) {
    const auto breakpoint = breakpoint_lines_.find(line);
    const bool has_breakpoint = breakpoint != breakpoint_lines_.end();
    const int image = !has_breakpoint       ? giStatementLine
                      : breakpoint->second ? giEnabledBreakpoint
                                           : giDisabledBreakpoint;
    const QString hint = !has_breakpoint       ? QString()
                         : breakpoint->second ? QStringLiteral("Breakpoint")
                                              : QStringLiteral("Disabled breakpoint");
    AddGutterObject(editor, line, image, hint, TSyntaxMemo::kMarksBand);
  }
  if (execution_line_ >= 0)
    AddGutterObject(editor, execution_line_, giExecutionPoint, QStringLiteral("Execution point"),
                    kExecutionBand);

  // The lines' colours: breakpoints, then the execution point and the highlighted line over them.
  const int last = editor.LineCount() - 1;
  const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  for (int colour = 0; colour < lcCount; ++colour) {
    editor.markerDeleteAll(kFirstLineMarker + colour);
    // Selects the indicator that the following clear works on; without it each round would clear
    // whichever one was selected last.
    editor.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                         (unsigned long)(kFirstLineIndicator + colour));
    editor.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0ul, length);
  }
  // Lines outside the text, including the -1 of an unset execution or highlighted line, are
  // skipped here, so the callers need no check.
  auto colour_line = [&](int line, TLineColour colour) {
    if (line < 0 || line > last) return;
    editor.markerAdd(line, kFirstLineMarker + colour);
    editor.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT,
                         (unsigned long)(kFirstLineIndicator + colour));
    // The last argument is a length and not an end: a line from position 120 to 135 passes 15. An
    // empty line passes 0 and shows only its background.
    editor.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE,
                         (unsigned long)LineStart(line), LineEnd(line) - LineStart(line));
  };
  // The execution and highlighted lines are left out, so a line never carries two text colours at
  // once. A breakpoint there still shows by its image in the marks band.
  for (const auto& [line, enabled] : breakpoint_lines_)
    if (line != execution_line_ && line != highlighted_line_)
      colour_line(line, enabled ? lcBreakpoint : lcDisabledBreakpoint);
  for (int line : {highlighted_line_, execution_line_}) colour_line(line, lcHighlight);
}

}  // namespace quelmo
