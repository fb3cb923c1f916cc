// The routine frame: marks on the lines the parser gives, breakpoints toggled in the gutter,
// the execution point and the parser's messages.
#include "app/debug/debug_single_procedure_frame.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>

#include "debugger/mysql/mysql_debug_procedure.h"
#include "debugger/mysql/mysql_debug_routines.h"

namespace quelmo {
namespace {

// Lines: 0 BEGIN, 1 DECLARE (no statement), 2 SET, 3 blank, 4 IF, 5 SET, 6 END IF, 7 END; every
// kind of line end, as the tokenizer counts them.
constexpr const char* kBody =
    "BEGIN\r\n  DECLARE i INT DEFAULT 0;\r  SET i = i + 1;\n\n  IF i > 0 THEN\n"
    "    SET @r = i;\n  END IF;\nEND\n";

class DebugSingleProcedureFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMySQLDebugRoutines();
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
  }

  void Load(const std::string& body) {
    parse_ = FbDebug_ParseExecutionTree(*root_, body);
    frame_->LoadSourceAndMessages(body, parse_.Messages);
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
  EXPECT_EQ(frame_->Editor()->blockCount(), 9);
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
  frame_->Editor()->setTextCursor(QTextCursor(frame_->Editor()->document()->findBlockByNumber(2)));
  frame_->ToggleBreakpointAtLine(frame_->CaretLine());
  EXPECT_EQ(asked, std::vector<int>{2});
  EXPECT_EQ(frame_->FindBreakpointAtLine(2), nullptr);
}

TEST_F(DebugSingleProcedureFrameTest, ExecutionPointFollowsTheStatementThenRestsOnTheEnd) {
  Load(kBody);
  frame_->ShowExecutionPoint(StatementAt(5));
  EXPECT_EQ(frame_->ExecutionLine(), 5);
  EXPECT_EQ(frame_->CaretLine(), 5);
  EXPECT_EQ(frame_->Editor()->textCursor().positionInBlock(), 4);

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
  EXPECT_EQ(frame_->Editor()->textCursor().selectedText(), "  IF i > 0 THEN");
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
