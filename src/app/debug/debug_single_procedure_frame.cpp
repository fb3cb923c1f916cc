#include "app/debug/debug_single_procedure_frame.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "debugger/debug_procedure.h"
#include "debugger/debug_statement.h"

namespace quelmo {
namespace {

constexpr int kBandWidth = 12;  // two bands: statement and breakpoint marks, execution point

// The text with every line end (CR LF, LF, lone CR) as LF, so the editor counts lines as the
// tokenizer does.
QString WithLineFeeds(const std::string& source) {
  QString text = QString::fromUtf8(source.data(), qsizetype(source.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

class TfrmDebugSingleProcedureFrame::TSourceEditor : public QPlainTextEdit {
 public:
  explicit TSourceEditor(TfrmDebugSingleProcedureFrame& frame)
      : QPlainTextEdit(&frame), frame_(frame), gutter_(new TGutter(*this)) {
    setObjectName(QStringLiteral("memProcedure"));
    setReadOnly(true);
    // A read-only editor still shows where the caret is: breakpoints and Run To Cursor use it.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
      if (dy != 0) {
        gutter_->scroll(0, dy);
      } else {
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
      }
    });
    UpdateGutterWidth();
  }

  QWidget* Gutter() const { return gutter_; }

  int GutterWidth() const {
    const int digits = QString::number(std::max(1, blockCount())).size();
    return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits + 2 * kBandWidth;
  }

  // The 0-based line at a height in the gutter; -1 below the text.
  int LineAt(int y) const {
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
      const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
      if (box.top() > y) break;
      if (y < box.bottom()) return block.blockNumber();
    }
    return -1;
  }

  int LineTop(int line) const {
    const QTextBlock block = document()->findBlockByNumber(line);
    return int(blockBoundingGeometry(block).translated(contentOffset()).top());
  }

  void UpdateLineColours() {
    QList<QTextEdit::ExtraSelection> selections;
    auto colour = [&](int line, const QBrush& background, const QBrush& text) {
      const QTextBlock block = document()->findBlockByNumber(line);
      if (line < 0 || !block.isValid()) return;
      QTextEdit::ExtraSelection selection;
      selection.format.setBackground(background);
      selection.format.setForeground(text);
      selection.format.setProperty(QTextFormat::FullWidthSelection, true);
      selection.cursor = QTextCursor(block);
      selections.push_back(selection);
    };
    for (const auto& [line, enabled] : frame_.breakpoint_lines_) {
      if (enabled) {
        colour(line, QColor(Qt::red), QColor(Qt::white));
      } else {
        colour(line, QColor(Qt::green), QColor(Qt::red));
      }
    }
    const QPalette palette = this->palette();
    for (int line : {frame_.highlighted_line_, frame_.execution_line_})
      colour(line, palette.brush(QPalette::Highlight), palette.brush(QPalette::HighlightedText));
    setExtraSelections(selections);
    gutter_->update();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    gutter_->setGeometry(area.left(), area.top(), GutterWidth(), area.height());
  }

 private:
  class TGutter : public QWidget {
   public:
    explicit TGutter(TSourceEditor& editor) : QWidget(&editor), editor_(editor) {
      setObjectName(QStringLiteral("gutter"));
      setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {editor_.GutterWidth(), 0}; }

   protected:
    void paintEvent(QPaintEvent* event) override { editor_.PaintGutter(*this, event->rect()); }
    void mousePressEvent(QMouseEvent* event) override {
      const int line = editor_.LineAt(event->position().toPoint().y());
      if (event->button() == Qt::LeftButton && line >= 0)
        editor_.frame_.ToggleBreakpointAtLine(line);
    }

   private:
    TSourceEditor& editor_;
  };

  void UpdateGutterWidth() { setViewportMargins(GutterWidth(), 0, 0, 0); }

  void PaintGutter(QWidget& gutter, const QRect& area) {
    QPainter painter(&gutter);
    painter.fillRect(area, palette().brush(QPalette::Window));
    painter.setRenderHint(QPainter::Antialiasing);
    const int numbers_right = gutter.width() - 2 * kBandWidth - 3;
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
      const QRectF box = blockBoundingGeometry(block).translated(contentOffset());
      if (box.top() > area.bottom()) break;
      if (!block.isVisible() || box.bottom() < area.top()) continue;
      const int line = block.blockNumber();
      const int top = int(box.top());
      const int height = fontMetrics().height();
      painter.setPen(palette().color(QPalette::PlaceholderText));
      painter.drawText(0, top, numbers_right, height, Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(line + 1));
      const QRect band0(numbers_right + 3, top + (height - 8) / 2, 8, 8);
      switch (frame_.MarkAt(line)) {
        case TGutterMark::Statement:
          painter.setPen(Qt::NoPen);
          painter.setBrush(QColor(0, 120, 215));
          painter.drawEllipse(band0.adjusted(2, 2, -2, -2));
          break;
        case TGutterMark::Breakpoint:
          painter.setPen(QColor(Qt::darkRed));
          painter.setBrush(QColor(Qt::red));
          painter.drawEllipse(band0.adjusted(-1, -1, 1, 1));
          break;
        case TGutterMark::DisabledBreakpoint:
          painter.setPen(QColor(Qt::red));
          painter.setBrush(QColor(Qt::green));
          painter.drawEllipse(band0.adjusted(-1, -1, 1, 1));
          break;
        case TGutterMark::None:
          break;
      }
      if (line == frame_.execution_line_) {
        const int left = numbers_right + 3 + kBandWidth;
        const int middle = top + height / 2;
        const QPointF arrow[] = {{double(left), middle - 4.0},
                                 {double(left + 8), double(middle)},
                                 {double(left), middle + 4.0}};
        painter.setPen(QColor(Qt::darkGreen));
        painter.setBrush(QColor(Qt::green));
        painter.drawPolygon(arrow, 3);
      }
    }
  }

  TfrmDebugSingleProcedureFrame& frame_;
  TGutter* gutter_;
};

TfrmDebugSingleProcedureFrame::TfrmDebugSingleProcedureFrame(QWidget* parent,
                                                             TDebugProcedure* routine)
    : TfrmQuelmoFrame(parent),
      routine_(routine),
      memProcedure_(nullptr),
      splitterSyntaxCheck_(new QSplitter(Qt::Vertical, this)),
      tvMessages_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("TfrmDebugSingleProcedureFrame"));
  memProcedure_ = new TSourceEditor(*this);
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
    const int row = item == nullptr ? -1 : tvMessages_->indexOfTopLevelItem(item);
    if (row < 0 || row >= int(messages_.size())) return;
    const TSourceInfo& source = messages_[row].Source;
    if (source.Line < 0) return;
    MoveCaret(source.Line, std::max(0, source.Column));
    memProcedure_->setFocus();
  });
}

TfrmDebugSingleProcedureFrame::~TfrmDebugSingleProcedureFrame() = default;

void TfrmDebugSingleProcedureFrame::SetRoutine(TDebugProcedure* routine) {
  routine_ = routine;
}

void TfrmDebugSingleProcedureFrame::LoadSourceAndMessages(const std::string& source,
                                                          std::vector<TParserMessage> messages) {
  memProcedure_->setPlainText(WithLineFeeds(source));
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
    item->setText(1, message.Source.Line < 0 ? QStringLiteral("-")
                                             : QString::number(message.Source.Line + 1));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, QString::fromStdString(message.Text));
  }
  tvMessages_->setVisible(!messages_.empty());
}

bool TfrmDebugSingleProcedureFrame::HasParseErrors() const {
  for (const TParserMessage& message : messages_)
    if (message.Severity == TDebugMessageSeverity::Error) return true;
  return false;
}

void TfrmDebugSingleProcedureFrame::MarkStatementLines() {
  statement_lines_.clear();
  if (routine_ != nullptr)
    for (const TInterpretedDebugStatement* statement : routine_->GetStatements())
      if (statement->SourceInfo != nullptr) statement_lines_.insert(statement->GetLine());
  Redraw();
}

void TfrmDebugSingleProcedureFrame::ShowBreakpointMarks() {
  breakpoint_lines_.clear();
  if (routine_ != nullptr)
    for (const auto& breakpoint : routine_->Breakpoints)
      breakpoint_lines_[breakpoint->Line] = !breakpoint->Disabled;
  Redraw();
}

void TfrmDebugSingleProcedureFrame::MarkBreakpointDeleted(int line) {
  breakpoint_lines_.erase(line);
  Redraw();
}

TBreakPointInfo* TfrmDebugSingleProcedureFrame::FindBreakpointAtLine(int line) const {
  return routine_ == nullptr ? nullptr : routine_->FindBreakpoint(line);
}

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
  memProcedure_->centerCursor();
}

void TfrmDebugSingleProcedureFrame::ClearExecutionPoint() {
  execution_line_ = -1;
  Redraw();
}

void TfrmDebugSingleProcedureFrame::ClearExecutionMarks() {
  execution_line_ = -1;
  ShowBreakpointMarks();
}

void TfrmDebugSingleProcedureFrame::ShowLine(int line) {
  highlighted_line_ = -1;
  if (line < 0) line = current_line_;
  if (line >= 0) {
    MoveCaret(line, 0);
    highlighted_line_ = line;
  }
  Redraw();
}

void TfrmDebugSingleProcedureFrame::SelectLine(int line, bool focus) {
  const QTextBlock block = memProcedure_->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock);
  cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
  memProcedure_->setTextCursor(cursor);
  if (focus) memProcedure_->setFocus();
}

int TfrmDebugSingleProcedureFrame::CaretLine() const {
  return memProcedure_->textCursor().blockNumber();
}

QPlainTextEdit* TfrmDebugSingleProcedureFrame::Editor() const {
  return memProcedure_;
}

QWidget* TfrmDebugSingleProcedureFrame::Gutter() const {
  return memProcedure_->Gutter();
}

TGutterMark TfrmDebugSingleProcedureFrame::MarkAt(int line) const {
  if (const auto found = breakpoint_lines_.find(line); found != breakpoint_lines_.end())
    return found->second ? TGutterMark::Breakpoint : TGutterMark::DisabledBreakpoint;
  return statement_lines_.contains(line) ? TGutterMark::Statement : TGutterMark::None;
}

QPoint TfrmDebugSingleProcedureFrame::GutterPointOfLine(int line) const {
  return {2, memProcedure_->LineTop(line) + memProcedure_->fontMetrics().height() / 2};
}

int TfrmDebugSingleProcedureFrame::EndLine() const {
  for (QTextBlock block = memProcedure_->document()->lastBlock(); block.isValid();
       block = block.previous())
    if (!block.text().trimmed().isEmpty()) return block.blockNumber();
  return 0;
}

void TfrmDebugSingleProcedureFrame::MoveCaret(int line, int column) {
  const QTextBlock block = memProcedure_->document()->findBlockByNumber(line);
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  // The column counts code points; the block counts UTF-16 units.
  const QString text = block.text();
  int offset = 0;
  for (int point = 0; point < column && offset < text.size(); ++point)
    offset += text[offset].isHighSurrogate() ? 2 : 1;
  cursor.setPosition(block.position() + offset);
  memProcedure_->setTextCursor(cursor);
  memProcedure_->ensureCursorVisible();
}

void TfrmDebugSingleProcedureFrame::Redraw() {
  memProcedure_->UpdateLineColours();
}

}  // namespace quelmo
