// The Breakpoint Properties and Watch Properties dialogs: what they show and what OK stores.
#include "app/debug/debug_properties_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>

#include "app/debug/debug_evaluate_dialog.h"
#include "debugger/debug_records.h"

namespace quelmo {
namespace {

// Both flags work the same way: an option that is not offered has its box disabled, and StoreInto
// then leaves that field of the record as it was.
TEST(DebugPropertiesDialogsTest, BreakpointShowsItsLineFromOneAndStoresWhatIsOffered) {
  TBreakPointInfo breakpoint{9, 1, 3, nullptr, false, "x > 1"};
  struct TCase {
    const char* name;
    bool conditions;
    bool pass_counts;
    int pass_count_after;
    const char* condition_after;
  };
  const TCase cases[] = {
      {"both offered", true, true, 2147483647, "y = 2"},
      {"no conditions: the condition stays", false, true, 2147483647, "x > 1"},
      {"no pass counts: the count stays", true, false, 3, "y = 2"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    TfrmBreakpointProperties dialog("p_calc", breakpoint, test.conditions, test.pass_counts);
    // findChildren searches the whole widget tree, so it also returns the line edit inside the
    // spin box; the read-only filter leaves just the routine name and the line, where the
    // zero-based 9 shows as 10.
    QStringList fields;
    for (const QLineEdit* field : dialog.findChildren<QLineEdit*>())
      if (field->isReadOnly()) fields << field->text();
    EXPECT_EQ(fields, (QStringList{"p_calc", "10"}));
    EXPECT_EQ(dialog.PassCountBox()->value(), 3);
    EXPECT_EQ(dialog.PassCountBox()->isEnabled(), test.pass_counts);
    EXPECT_EQ(dialog.ConditionBox()->isEnabled(), test.conditions);
    EXPECT_TRUE(dialog.EnabledBox()->isChecked());
    // The count takes 0 to 2147483647 only.
    dialog.PassCountBox()->setValue(-5);
    EXPECT_EQ(dialog.PassCountBox()->value(), 0);
    dialog.PassCountBox()->setValue(2147483647);
    EXPECT_EQ(dialog.PassCountBox()->value(), 2147483647);
    // Setters work on disabled boxes too, so every case holds new input here; a stored 3 or "x >
    // 1" proves StoreInto skipped the box.
    dialog.ConditionBox()->setCurrentText("y = 2");
    dialog.EnabledBox()->setChecked(false);
    // A fresh copy per case keeps the shared breakpoint unchanged for the next dialog.
    TBreakPointInfo stored = breakpoint;
    dialog.StoreInto(stored);
    EXPECT_EQ(stored.PassCount, test.pass_count_after);
    EXPECT_EQ(stored.Condition, test.condition_after);
    // The record holds the opposite of the check box: unchecked stores Disabled as true.
    EXPECT_TRUE(stored.Disabled);
    EXPECT_EQ(stored.Line, 9);
  }
}

TEST(DebugPropertiesDialogsTest, WatchStoresItsTrimmedExpressionAndState) {
  TDebugWatch watch{"v", "5", false, true};
  TfrmWatchProperties dialog(watch);
  EXPECT_EQ(dialog.ExpressionBox()->currentText(), "v");
  EXPECT_TRUE(dialog.EnabledBox()->isChecked());
  dialog.ExpressionBox()->setCurrentText("  v * 2 ");
  dialog.EnabledBox()->setChecked(false);
  // Only the outer spaces go: "  v * 2 " is stored as "v * 2", inner spaces kept.
  dialog.StoreInto(watch);
  EXPECT_EQ(watch.Expression, "v * 2");
  EXPECT_FALSE(watch.Enabled);
  EXPECT_EQ(watch.ValueText, "5") << "the value stays until the next evaluation";
}

}  // namespace
}  // namespace quelmo
