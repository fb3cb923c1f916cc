// The routine frame: marks on the lines the parser gives, breakpoints toggled in the gutter,
// the execution point and the parser's messages.
#include "app/debug/debug_single_procedure_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "app/editor/sql_syntax_lexer.h"
#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debug_routines.h"
#include "syntax_editor_fixture.h"

namespace quelmo {
namespace {

// Lines: 0 BEGIN, 1 DECLARE (no statement), 2 SET, 3 blank, 4 IF, 5 SET, 6 END IF, 7 END; every
// kind of line end, as the tokenizer counts them.
constexpr const char* kBody =
    "BEGIN\r\n  DECLARE i INT DEFAULT 0;\r  SET i = i + 1;\n\n  IF i > 0 THEN\n"
    "    SET @r = i;\n  END IF;\nEND\n";

class DebugSingleProcedureFrameTest : public app_test::SyntaxEditorTest {
 protected:
  void SetUp() override {
    SyntaxEditorTest::SetUp();
    RegisterMySQLDebugRoutines();
    NewRoutine();
  }
  // A routine is parsed once: each load gets a new one, as each debugging run does.
  void NewRoutine() {
    frame_.reset();
    root_ = std::make_unique<TDebugProcedureMySQL>();
    frame_ = std::make_unique<TfrmDebugSingleProcedureFrame>(nullptr, root_.get());
    frame_->resize(600, 400);
    frame_->show();
  }
  void TearDown() override {
    frame_.reset();
    root_.reset();
    parse_ = {};
    TDebugRoutines::SetRoutinesClass(nullptr);
    SyntaxEditorTest::TearDown();
  }

  void Load(const std::string& body, const std::string& sql_mode = {}) {
    if (!root_->GetStatements().empty()) NewRoutine();
    parse_ = FbDebug_ParseExecutionTree(*root_, body);
    frame_->LoadSourceAndMessages(body, parse_.Messages, sql_mode);
    frame_->MarkStatementLines();
  }

  std::vector<TGutterMark> Marks() {
    std::vector<TGutterMark> marks;
    for (int line = 0; line < 8; ++line) marks.push_back(frame_->MarkAt(line));
    return marks;
  }

  void ClickGutter(int line) {
    QTest::mouseClick(frame_->Gutter(), Qt::LeftButton, {}, frame_->GutterPointOfLine(line));
  }

  TInterpretedDebugStatement* StatementAt(int line) { return root_->FindStatementAtLine(line); }

  std::unique_ptr<TDebugProcedureMySQL> root_;
  TRoutineParse parse_;  // the tree's source positions
  std::unique_ptr<TfrmDebugSingleProcedureFrame> frame_;
};

using M = TGutterMark;

TEST_F(DebugSingleProcedureFrameTest, StatementLinesAreMarkedWhereTheParserPutsThem) {
  Load(kBody);
  EXPECT_FALSE(frame_->HasParseErrors());
  EXPECT_TRUE(frame_->MessageList()->isHidden());
  EXPECT_EQ(frame_->Editor()->LineCount(), 9);
  EXPECT_TRUE(frame_->Editor()->isReadOnly());
  EXPECT_EQ(Marks(), (std::vector<M>{M::None, M::None, M::Statement, M::None, M::Statement,
                                     M::Statement, M::None, M::None}));
}

TEST_F(DebugSingleProcedureFrameTest, GutterClicksToggleBreakpointsOnStatementLinesOnly) {
  Load(kBody);
  QSignalSpy changed(frame_.get(), &TfrmDebugSingleProcedureFrame::BreakpointsChanged);
  ClickGutter(5);
  ClickGutter(3);  // no statement starts there
  EXPECT_EQ(frame_->MarkAt(5), M::Breakpoint);
  EXPECT_EQ(frame_->MarkAt(3), M::None);
  ASSERT_NE(frame_->FindBreakpointAtLine(5), nullptr);
  EXPECT_EQ(changed.count(), 1);

  frame_->FindBreakpointAtLine(5)->Disabled = true;
  frame_->ShowBreakpointMarks();
  EXPECT_EQ(frame_->MarkAt(5), M::DisabledBreakpoint);

  ClickGutter(5);
  EXPECT_EQ(frame_->MarkAt(5), M::Statement);
  EXPECT_EQ(frame_->FindBreakpointAtLine(5), nullptr);
  EXPECT_EQ(changed.count(), 2);

  // With the window's toggle the frame leaves the routine alone: the debugger reports back.
  std::vector<int> asked;
  frame_->OnToggleBreakpoint = [&](TDebugProcedure* routine, int line) {
    EXPECT_EQ(routine, root_.get());
    asked.push_back(line);
  };
  frame_->SelectLine(2, false);
  frame_->ToggleBreakpointAtLine(frame_->CaretLine());
  EXPECT_EQ(asked, std::vector<int>{2});
  EXPECT_EQ(frame_->FindBreakpointAtLine(2), nullptr);
}

TEST_F(DebugSingleProcedureFrameTest, GutterMenuNamesAndFlipsTheBreakpointOfItsLine) {
  Load(kBody);
  auto enable_item = [&](int line) { return frame_->GutterMenuForLine(line)->actions().at(1); };
  EXPECT_EQ(enable_item(5)->text(), "Enable Breakpoint");
  EXPECT_FALSE(enable_item(5)->isEnabled()) << "no breakpoint on the line";

  frame_->GutterMenuForLine(5)->actions().at(0)->trigger();  // Toggle Breakpoint
  ASSERT_NE(frame_->FindBreakpointAtLine(5), nullptr);
  QAction* item = enable_item(5);
  EXPECT_EQ(item->text(), "Disable Breakpoint");
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  EXPECT_TRUE(frame_->FindBreakpointAtLine(5)->Disabled);
  EXPECT_EQ(frame_->MarkAt(5), M::DisabledBreakpoint);
  EXPECT_EQ(enable_item(5)->text(), "Enable Breakpoint");

  // With the window's handler the debugger flips it and reports back.
  std::vector<bool> asked;
  frame_->OnSetBreakpointEnabled = [&](TBreakPointInfo*, bool enabled) { asked.push_back(enabled); };
  enable_item(5)->trigger();
  EXPECT_EQ(asked, std::vector<bool>{true});
}

// A right-click as the window system sends it: the press, then the request for a menu.
TEST_F(DebugSingleProcedureFrameTest, ARightClickOnTheGutterOpensTheGutterMenuOnly) {
  Load(kBody);
  auto* gutter_menu = frame_->findChild<QMenu*>("pmGutter");
  auto* editor_menu = frame_->findChild<QMenu*>("pmEditor");
  ASSERT_NE(gutter_menu, nullptr);
  ASSERT_NE(editor_menu, nullptr);
  auto right_click = [&](const QPoint& at) {
    QTest::mouseClick(frame_->Gutter(), Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, frame_->Gutter()->mapToGlobal(at));
    QApplication::sendEvent(frame_->Gutter(), &request);
  };
  right_click(frame_->GutterPointOfLine(5));
  EXPECT_TRUE(gutter_menu->isVisible());
  EXPECT_FALSE(editor_menu->isVisible()) << "the text's menu opened over the gutter's";
  EXPECT_EQ(gutter_menu->actions().at(0)->text(), "Toggle Breakpoint");
  gutter_menu->hide();

  const QPoint text = frame_->GutterPointOfLine(5) + QPoint(frame_->GutterWidth() + 40, 0);
  right_click(text);
  EXPECT_TRUE(editor_menu->isVisible());
  EXPECT_FALSE(gutter_menu->isVisible());
  editor_menu->hide();
}

TEST_F(DebugSingleProcedureFrameTest, ExecutionPointHasItsOwnBandBesideABreakpoint) {
  Load(kBody);
  ClickGutter(5);
  frame_->ShowExecutionPoint(StatementAt(5));
  TSyntaxMemo& editor = *frame_->Editor();
  // Both marks on the line, each in its band: the breakpoint keeps its image.
  EXPECT_EQ(frame_->MarkAt(5), M::Breakpoint);
  const unsigned markers = unsigned(editor.markersAtLine(5));
  const unsigned execution = 1u << (TSyntaxMemo::kFirstImageMarker + giExecutionPoint);
  EXPECT_NE(markers & execution, 0u);
  EXPECT_EQ(unsigned(editor.marginMarkerMask(TSyntaxMemo::kMarksBand)) & execution, 0u);
  frame_->ShowExecutionPoint(StatementAt(2));
  EXPECT_EQ(unsigned(editor.markersAtLine(5)) & execution, 0u) << "the point moved on";
  EXPECT_NE(unsigned(editor.markersAtLine(2)) & execution, 0u);
}

// The caret's line is framed, not filled: a marked line keeps its colour under the caret (the
// execution point's highlighted text was unreadable on the caret line's pale yellow).
TEST_F(DebugSingleProcedureFrameTest, AMarkedLineKeepsItsColourUnderTheCaret) {
  Load(kBody);
  ClickGutter(5);
  frame_->ShowExecutionPoint(StatementAt(2));
  TSyntaxMemo& editor = *frame_->Editor();
  // The caret's line shows while the editor has the focus.
  QFocusEvent focus_in(QEvent::FocusIn);
  QApplication::sendEvent(&editor, &focus_in);
  const QColor highlight = editor.palette().color(QPalette::Highlight);
  for (const auto& [line, colour] : {std::pair{2, highlight}, std::pair{5, QColor(Qt::red)}}) {
    SCOPED_TRACE(line);
    editor.setCursorPosition(line, 0);
    const long start = editor.positionFromLineIndex(line, 0);
    const int top = int(editor.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0L, start));
    const int height = int(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, line));
    const QImage shown = editor.viewport()->grab().toImage();
    // Right of the text, halfway down the line.
    EXPECT_EQ(shown.pixelColor(shown.width() - 40, top + height / 2).rgb(), colour.rgb());
  }
}

TEST_F(DebugSingleProcedureFrameTest, SourceIsColouredAsTheRoutinesSqlModeReadsIt) {
  const std::string body = "BEGIN\n  SET @r = \"x\";\nEND";
  const long quoted = long(body.find("x\""));
  for (const auto& [sql_mode, style] :
       {std::pair{std::string("STRICT_TRANS_TABLES"), int(ssString)},
        std::pair{std::string("ANSI_QUOTES,STRICT_TRANS_TABLES"), int(ssDefault)}}) {
    Load(body, sql_mode);
    EXPECT_EQ(StyleAt(*frame_->Editor(), quoted), style) << sql_mode;
  }
}

TEST_F(DebugSingleProcedureFrameTest, ExecutionPointFollowsTheStatementThenRestsOnTheEnd) {
  Load(kBody);
  frame_->ShowExecutionPoint(StatementAt(5));
  EXPECT_EQ(frame_->ExecutionLine(), 5);
  EXPECT_EQ(frame_->CaretLine(), 5);
  EXPECT_EQ(frame_->Editor()->CaretColumn(), 4);

  frame_->ShowLine(2);
  EXPECT_EQ(frame_->HighlightedLine(), 2);
  frame_->ShowLine(-1);
  EXPECT_EQ(frame_->HighlightedLine(), 5);

  frame_->ShowExecutionPoint(nullptr);  // finished: on END, not the empty last line
  EXPECT_EQ(frame_->ExecutionLine(), 7);
  EXPECT_EQ(frame_->HighlightedLine(), -1);
  frame_->ShowLine(-1);
  EXPECT_EQ(frame_->HighlightedLine(), -1);

  frame_->ClearExecutionPoint();
  EXPECT_EQ(frame_->ExecutionLine(), -1);

  frame_->SelectLine(4, false);
  EXPECT_EQ(frame_->Editor()->selectedText(), "  IF i > 0 THEN");
  EXPECT_EQ(frame_->CaretLine(), 4);
}

TEST_F(DebugSingleProcedureFrameTest, ParseErrorsAreListedAndLeadToTheirLine) {
  Load("BEGIN\n  DECLARE i INT;\n  SET i = ;\nEND");
  EXPECT_TRUE(frame_->HasParseErrors());
  QTreeWidget* messages = frame_->MessageList();
  ASSERT_FALSE(messages->isHidden());
  ASSERT_GE(messages->topLevelItemCount(), 1);
  QTreeWidgetItem* first = messages->topLevelItem(0);
  EXPECT_EQ(first->text(1), "3");
  EXPECT_FALSE(first->text(2).isEmpty());
  messages->setCurrentItem(first);
  EXPECT_EQ(frame_->CaretLine(), 2);
}

}  // namespace
}  // namespace quelmo
