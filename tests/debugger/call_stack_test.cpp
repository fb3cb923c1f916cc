/*
 * Tests the debugger's stack frames, the way a statement finds its routine, and the source
 * positions recorded for tokens. The frame tests push small routines whose variables can be
 * changed from outside, which shows when a frame holds its own copy and when it reads the running
 * routine. Values pass between the two only through explicit update and copy calls. The statement
 * test builds a short parent chain from two minimal node classes.
 */
#include "debugger/call_stack.h"

#include <gtest/gtest.h>

#include "debugger/debug_exceptions.h"
#include "debugger/debug_records.h"
#include "debugger/debug_statement.h"
#include "foundation/assertion.h"
#include "foundation/mysql_tokenizer.h"
#include "foundation/token_string.h"

namespace quelmo {
namespace {

class TestRoutine : public IDebugStackRoutine {
 public:
  explicit TestRoutine(std::string name) : name_(std::move(name)) {}
  std::string GetRoutineName() const override { return name_; }
  TDebugVariableList& GetVariables() override { return variables; }
  // Ignores the name and gives row_count for whatever is asked; an empty value means there is
  // none.
  std::optional<std::int64_t> GetSpecialVariable(std::string_view) const override {
    return row_count;
  }
  // Sets only the initial value, so a test can tell it apart from a current Value assigned later.
  // The returned reference lets a caller set further fields in the same expression.
  TDebugVariable& Add(const char* name, TDebugVariableKind kind, TSqlValue initial) {
    variables.push_back(NewDebugVariable());
    variables.back()->Name = name;
    variables.back()->Kind = kind;
    variables.back()->InitialValue = std::move(initial);
    return *variables.back();
  }

  TDebugVariableList variables;
  std::optional<std::int64_t> row_count;

 private:
  std::string name_;
};

TEST(CallStackTest, PushTakesASnapshotAndPopKeepsTheFrameUntilTheNextPush) {
  TestRoutine outer("outer_proc"), inner("inner_proc");
  outer.Add("x", TDebugVariableKind::Local, TSqlValue::FromInt64(1));
  TCallStack stack;
  // An empty stack has no current item and asserts instead of returning null.
  EXPECT_THROW(stack.GetCurrentItem(), EAssertionFailed);
  EXPECT_THROW(stack.Push(nullptr), EAssertionFailed);

  TCallStackItem& first = stack.Push(&outer);
  EXPECT_EQ(first.CallLine, 0);
  ASSERT_EQ(first.Variables.size(), 1u);
  EXPECT_EQ(first.Variables[0]->Value, TSqlValue::FromInt64(1));  // the initial value
  outer.variables[0]->Value = TSqlValue::FromInt64(5);
  EXPECT_EQ(first.Variables[0]->Value, TSqlValue::FromInt64(1));  // a copy, not a view

  // The earlier reference is still used after this, so a second push must not move existing
  // frames.
  TCallStackItem& second = stack.Push(&inner);
  EXPECT_EQ(&stack.GetCurrentItem(), &second);
  EXPECT_EQ(stack.FindByProcedure(&outer), &first);
  // Moves the frame to PoppedItems, which is why the reference to it can still be read.
  stack.Pop();
  EXPECT_EQ(&stack.GetCurrentItem(), &first);
  EXPECT_EQ(second.GetDisplayName(), "inner_proc");  // still readable
  stack.Pop();
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(stack.PoppedItems.size(), 2u);
  // Clears the popped frames, so neither earlier reference is used from here on.
  stack.Push(&inner);
  EXPECT_TRUE(stack.PoppedItems.empty());
}

TEST(CallStackTest, CaptionShowsTheInputValues) {
  TestRoutine calc("calc_total"), bare("no_inputs");
  calc.Add("n", TDebugVariableKind::In, TSqlValue::FromInt64(5));
  calc.Add("s", TDebugVariableKind::InOut, TSqlValue::FromText("abc"));
  calc.Add("o", TDebugVariableKind::Out, TSqlValue::FromInt64(9));
  calc.Add("z", TDebugVariableKind::In, TSqlValue::Null());
  calc.Add("local", TDebugVariableKind::Local, TSqlValue::FromInt64(3));
  bare.Add("o", TDebugVariableKind::Out, TSqlValue::Null());
  TCallStack stack;
  // In and InOut values appear in order of declaration, text in quotes and null as <null>. The Out
  // value 9 and the local 3 are left out, and a routine without inputs gets no parentheses.
  EXPECT_EQ(stack.Push(&calc).GetCaption(), "calc_total(5, 'abc', <null>)");
  EXPECT_EQ(stack.Push(&bare).GetCaption(), "no_inputs");
  // A trigger's OLD and NEW values are its row, not arguments: the frame's copy says so.
  TestRoutine trigger("t2_bu");
  trigger.Add("OLD.a", TDebugVariableKind::In, TSqlValue::FromInt64(1)).IsRowVariable = true;
  trigger.Add("NEW.a", TDebugVariableKind::In, TSqlValue::FromInt64(2)).IsRowVariable = true;
  // If the frame's copy lost the row mark, the caption would read "t2_bu(1, 2)".
  TCallStackItem& frame = stack.Push(&trigger);
  EXPECT_TRUE(frame.Variables[0]->IsRowVariable);
  EXPECT_EQ(frame.GetCaption(), "t2_bu");
}

TEST(CallStackTest, RuntimeVariablesComeFromTheRunningInstance) {
  TestRoutine open("p"), running("p");
  open.Add("v", TDebugVariableKind::Local, TSqlValue::FromInt64(1));
  running.Add("v", TDebugVariableKind::Local, TSqlValue::FromInt64(2));
  // Differs from the initial value 2, so the checks below show that the current value is read.
  running.variables[0]->Value = TSqlValue::FromInt64(7);
  running.row_count = 3;
  TCallStack stack;
  TCallStackItem& frame = stack.Push(&open);
  // With no running instance and no variables of its own, the frame has no runtime values to give
  // and throws.
  EXPECT_THROW(frame.GetRuntimeVariables(), std::runtime_error);
  EXPECT_THROW(frame.GetSpecialVariableText("ROW_COUNT"), std::runtime_error);
  frame.OwnsVariables = true;
  EXPECT_EQ(&frame.GetRuntimeVariables(), &frame.Variables);
  // Takes precedence from now on, although OwnsVariables is still set.
  frame.RunningInstance = &running;
  const TDebugVariableKinds locals = KindBit(TDebugVariableKind::Local);
  // The name matches without regard to case, but the kind must match too: asking for In finds
  // nothing.
  EXPECT_EQ(frame.FindRuntimeVariable("V", locals)->Value, TSqlValue::FromInt64(7));
  EXPECT_EQ(frame.FindRuntimeVariable("v", KindBit(TDebugVariableKind::In)), nullptr);
  EXPECT_EQ(frame.GetSpecialVariableText("ROW_COUNT"), "3");

  // Replaces the 1 the frame copied at the push with the running value 7.
  frame.UpdateFrom(running.variables);
  EXPECT_EQ(frame.FindVariable("v", locals)->Value, TSqlValue::FromInt64(7));
  frame.Variables[0]->Value = TSqlValue::FromInt64(8);
  // Goes the other way and writes the frame's 8 into the routine's own list.
  frame.CopyValuesTo(open.variables);
  EXPECT_EQ(open.variables[0]->Value, TSqlValue::FromInt64(8));
}

class Root : public TDebugStatement {
 public:
  Root() : TDebugStatement(nullptr, "BLOCK", "") {}
  // The routine root class comes with the statement tree; only the identity matters here.
  TDebugProcedure* AsDebugProcedure() override { return reinterpret_cast<TDebugProcedure*>(this); }
};

class Child : public TDebugStatement {
 public:
  Child(TDebugStatement* parent, const TSourceInfo* info)
      : TDebugStatement(info, "x", "SET x = 1"), parent_(parent) {}
  TDebugStatement* GetParent() const override { return parent_; }

 private:
  TDebugStatement* parent_;
};

TEST(DebugStatementTest, InitializeFindsTheRoutineRootOrFails) {
  Root root;
  Child middle(&root, nullptr);
  const TSourceInfo info{4, 2, 30};
  Child leaf(&middle, &info);
  // Climbs from leaf past middle, which is no routine, to root. A chain that ends without a
  // routine root, like the orphan's, throws.
  leaf.Initialize();
  EXPECT_EQ(leaf.Procedure, root.AsDebugProcedure());
  EXPECT_EQ(leaf.GetLine(), 4);
  EXPECT_EQ(leaf.GetColumn(), 2);
  EXPECT_EQ(middle.GetLine(), 0);
  Child orphan(nullptr, nullptr);
  EXPECT_THROW(orphan.Initialize(), EDebuggerInternalError);
}

TEST(DebugRecordsTest, SourceInfoListFollowsTheTokens) {
  TMySQLTokenizer tokenizer("SET x\r\n  = 'é', y");
  const TTokenString tokens(tokenizer, tsoSkipWhiteSpace);
  TSourceInfoList list;
  FillSourceInfoList(&list, &tokens);
  // SET, x, =, the quoted text, the comma and y; whitespace is skipped.
  ASSERT_EQ(list.size(), 6u);
  // Lines count from 0, and the CR LF pair is a single line break.
  EXPECT_EQ(list[2]->Line, 1);  // "="
  EXPECT_EQ(list[2]->Column, 2);
  EXPECT_EQ(list[4]->Column, 7);  // "," after a two-byte letter: columns count code points
  // Position counts bytes from the start of the text: 7 up to the line break, then 8 on the second
  // line, where the accented letter takes two.
  EXPECT_EQ(list[4]->Position, 15);
  // The list has to be empty on entry, so filling the same one twice asserts.
  EXPECT_THROW(FillSourceInfoList(&list, &tokens), EAssertionFailed);
  EXPECT_THROW(FillSourceInfoList(nullptr, &tokens), EAssertionFailed);
}

}  // namespace
}  // namespace quelmo
