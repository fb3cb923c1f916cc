// The debug panels show the copies they are given: sorting, check boxes, the results' columns.
#include "app/debug/debug_panels.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "app/base/application_images.h"
#include "debugger/mysql/mysql_declared_type.h"

namespace quelmo {
namespace {

// Feeds hand-made variables, breakpoints, messages, result sets and call stacks to the debug
// panels and reads back what they show, with no debug session running. Functions such as
// VariableRows and BreakpointRows turn the engine's objects into the rows a panel takes, so the
// tests cover that conversion together with the display. User input is played by simulated clicks,
// by setData or by emitting a view's signal, and the panels answer through signals of their own.
// Variable builds the typed values that several tests start from.
std::unique_ptr<TDebugVariable> Variable(const char* name, const char* type, TSqlValue value,
                                         TDebugVariableKind kind = TDebugVariableKind::Local) {
  auto variable = NewDebugVariable();
  // Assigning through the base reference sets the type part only; name, value and kind are filled
  // in below.
  static_cast<TDebugDatatype&>(*variable) = MySQLDeclaredType(type);
  variable->Name = name;
  variable->Value = std::move(value);
  variable->Kind = kind;
  return variable;
}

QStringList Column(const TfrmDebugVariablesFrame& panel, int column) {
  QStringList texts;
  // Reads exactly three rows in the order shown, so the panel has to hold three variables.
  for (int row = 0; row < 3; ++row) texts << panel.ShownText(row, column);
  return texts;
}

TEST(DebugPanelsTest, VariablesShowDisplayTextsAndSortByTheClickedHeaderIgnoringCase) {
  TDebugVariableList variables;
  variables.push_back(Variable("total", "DECIMAL(5,2)", TSqlValue::FromDecimal("1.50")));
  variables.push_back(Variable("Name", "VARCHAR(10)", TSqlValue::FromText("it's")));
  variables.push_back(Variable("b", "INT", TSqlValue::Null(), TDebugVariableKind::In));
  TfrmDebugVariablesFrame panel;
  panel.resize(500, 300);
  panel.show();
  panel.SetVariables(VariableRows(variables));
  // The declaration order until a header is clicked; the copy outlives the engine's list.
  variables.clear();
  EXPECT_EQ(Column(panel, 0), (QStringList{"total", "Name", "b"}));
  EXPECT_EQ(Column(panel, 2), (QStringList{"1.50", "'it's'", "<null>"}));
  EXPECT_EQ(panel.ShownText(0, 1), "DECIMAL(5,2)");

  QHeaderView* header = panel.View()->horizontalHeader();
  const QPoint name_header(header->sectionViewportPosition(0) + 5, header->height() / 2);
  // Ascending, descending, then ascending again. Ignoring case puts b before Name, where a plain
  // character comparison would put the capital N first. The descending order happens to equal the
  // declaration order, so the third click also shows that sorting does not fall back to the
  // declaration order after two clicks.
  const QStringList expected[] = {
      {"b", "Name", "total"}, {"total", "Name", "b"}, {"b", "Name", "total"}};
  for (const QStringList& order : expected) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, name_header);
    EXPECT_EQ(Column(panel, 0), order);
  }

  // The type shows whole, however long.
  TDebugVariableList wide;
  wide.push_back(Variable("amount", "DECIMAL(10,2) UNSIGNED ZEROFILL", TSqlValue::Null()));
  panel.SetVariables(VariableRows(wide));
  const QString type = panel.ShownText(0, 1);
  // The declaration has 31 characters; this guards the width check below, which a shortened text
  // would pass too easily.
  EXPECT_GT(type.size(), 20);
  EXPECT_GE(panel.View()->columnWidth(1), panel.View()->fontMetrics().horizontalAdvance(type));

  // A type too long for the panel is cut: a value shows whole, a long one keeps its share.
  const std::string long_type =
      "ENUM('received','confirmed','packed','shipped','delivered','returned')";
  const QFontMetrics metrics = panel.View()->fontMetrics();
  // Both panel widths are tried with a value that is short and with one of 200 characters, since
  // the two are held to different limits below.
  for (int width : {500, 300}) {
    panel.resize(width, 300);
    for (const std::string& value : {std::string("packed"), std::string(200, 'x')}) {
      SCOPED_TRACE(width);
      SCOPED_TRACE(value.size());
      wide.clear();
      wide.push_back(Variable("p_status", long_type.c_str(), TSqlValue::FromText(value),
                              TDebugVariableKind::In));
      panel.SetVariables(VariableRows(wide));
      const int room = panel.View()->viewport()->width();
      // The value column is measured from its left edge to the viewport's right edge, so any part
      // of it pushed out of view does not count.
      const int value_width = room - panel.View()->columnViewportPosition(2);
      // The smaller of the two widths is required: a short value needs only its own text's width,
      // a long one is promised no more than its share.
      EXPECT_GE(value_width, std::min(metrics.horizontalAdvance(panel.ShownText(0, 2)),
                                      TfrmDebugVariablesFrame::ValueShare(room)));
      // The share is at least a quarter of the room but not under 100 pixels: a room of 480 asks
      // for 120, and one of 280 asks for 100, not 70.
      EXPECT_GE(TfrmDebugVariablesFrame::ValueShare(room), std::max(100, room / 4));
      EXPECT_LT(panel.View()->columnWidth(1), metrics.horizontalAdvance(panel.ShownText(0, 1)));
      EXPECT_EQ(panel.View()->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
                panel.ShownText(0, 1))
          << "the hint holds the whole type";
    }
  }
}

// Each kind of variable has its picture, so parameters and locals are told apart; so are
// enabled and disabled breakpoints.
TEST(DebugPanelsTest, VariablesAndBreakpointsShowTheImageOfTheirKind) {
  // QIcon has no equality operator, so icons are drawn at one fixed size and their pixels
  // compared.
  auto image = [](const QVariant& icon) { return icon.value<QIcon>().pixmap(16, 16).toImage(); };
  TDebugVariableList variables;
  variables.push_back(Variable("v", "INT", TSqlValue::Null()));
  variables.push_back(Variable("p_in", "INT", TSqlValue::Null(), TDebugVariableKind::In));
  variables.push_back(Variable("p_out", "INT", TSqlValue::Null(), TDebugVariableKind::Out));
  variables.push_back(Variable("p_both", "INT", TSqlValue::Null(), TDebugVariableKind::InOut));
  variables.push_back(
      Variable("RETURN_VALUE", "INT", TSqlValue::Null(), TDebugVariableKind::FunctionResult));
  TfrmDebugVariablesFrame panel;
  panel.SetVariables(VariableRows(variables));
  QAbstractItemModel* model = panel.View()->model();
  // Image numbers in the order the variables were added; an OUT parameter and a function result
  // share number 6.
  const int expected[] = {28, 7, 6, 27, 6};
  std::vector<QImage> shown;
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    shown.push_back(image(model->index(row, 0).data(Qt::DecorationRole)));
    EXPECT_FALSE(shown.back().isNull());
    EXPECT_EQ(shown.back(), ApplicationImage(expected[row]).pixmap(16, 16).toImage());
    EXPECT_FALSE(model->index(row, 1).data(Qt::DecorationRole).isValid()) << "the name's only";
  }
  // Matching the numbered images is not enough, as two numbers could hold the same drawing. These
  // checks prove that the pictures differ to the eye; rows 2 and 4 are left out because they share
  // one.
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_NE(shown[1], shown[2]);
  EXPECT_NE(shown[2], shown[3]);
  EXPECT_NE(shown[0], shown[3]);

  std::vector<std::unique_ptr<TBreakPointInfo>> list;
  // The fifth field is the disabled flag, so the first breakpoint is enabled and expects image 25,
  // the second disabled and expects image 26.
  list.push_back(std::make_unique<TBreakPointInfo>(TBreakPointInfo{2, 0, 0, nullptr, false, ""}));
  list.push_back(std::make_unique<TBreakPointInfo>(TBreakPointInfo{5, 0, 0, nullptr, true, ""}));
  TfrmDebugBreakpointsFrame breakpoints;
  breakpoints.RefreshBreakpoints(BreakpointRows("p", list));
  const TDebugTextTableModel& rows = breakpoints.Model();
  EXPECT_EQ(image(rows.index(0, 0).data(Qt::DecorationRole)),
            ApplicationImage(25).pixmap(16, 16).toImage());
  EXPECT_EQ(image(rows.index(1, 0).data(Qt::DecorationRole)),
            ApplicationImage(26).pixmap(16, 16).toImage());
  EXPECT_NE(ApplicationImage(25).pixmap(16, 16).toImage(),
            ApplicationImage(26).pixmap(16, 16).toImage());
}

TEST(DebugPanelsTest, BreakpointsShowLinesFromOneAndPassesAndAskToFlipTheirState) {
  TBreakPointInfo counted{9, 2, 5, nullptr, false, "  x > 1 "};
  // Without a pass count the column counts every arrival, which a stop does not reset.
  TBreakPointInfo disabled{3, 0, 0, nullptr, true, "", 4};
  std::vector<std::unique_ptr<TBreakPointInfo>> list;
  list.push_back(std::make_unique<TBreakPointInfo>(counted));
  list.push_back(std::make_unique<TBreakPointInfo>(disabled));
  TfrmDebugBreakpointsFrame panel;
  panel.RefreshBreakpoints(BreakpointRows("p_calc", list));
  const TDebugTextTableModel& model = panel.Model();
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.Cell(0, 0), "10");
  EXPECT_EQ(model.Cell(0, 1), "p_calc");
  EXPECT_EQ(model.Cell(0, 3), "x > 1");
  EXPECT_EQ(model.Cell(0, 4), "2 of 5");
  EXPECT_EQ(model.Cell(1, 4), "4");
  EXPECT_TRUE(model.IsChecked(0));
  EXPECT_FALSE(model.IsChecked(1));

  QSignalSpy toggled(&panel, &TfrmDebugBreakpointsFrame::EnabledToggled);
  // The panel hands its model out as const; the cast lets the test play the user's click on a
  // check box.
  auto& editable = const_cast<TDebugTextTableModel&>(model);
  editable.setData(editable.index(1, 0), Qt::Checked, Qt::CheckStateRole);
  ASSERT_EQ(toggled.count(), 1);
  // The signal carries the address of the listed breakpoint, not of a copy, so the list has to
  // live as long as its rows are in use.
  EXPECT_EQ(toggled[0][0].value<const TBreakPointInfo*>(), list[1].get());
  EXPECT_TRUE(toggled[0][1].toBool());
  EXPECT_FALSE(model.IsChecked(1)) << "the debugger flips it; the next refresh shows it";

  // The first flag governs the condition column, the second the passes column.
  panel.SetColumnsShown(false, true);
  EXPECT_TRUE(panel.View()->isColumnHidden(3));
  EXPECT_FALSE(panel.View()->isColumnHidden(4));
}

TEST(DebugPanelsTest, MessagesAppendAndClear) {
  TfrmDebugMessagesFrame panel;
  // Message lines count from zero, so 4 shows as 5; -1 means no line and leaves the cell empty.
  panel.AddMessage({4, "Info", "Routine started"});
  panel.AddMessage({-1, "Warning", "two\nlines"});
  const TDebugTextTableModel& model = panel.Model();
  // The Type column fits the kinds' words, and widens for a wider one.
  const QFontMetrics metrics = panel.View()->fontMetrics();
  for (const char* kind : {"Exception", "Message", "Warning"})
    EXPECT_GT(panel.View()->columnWidth(1), metrics.horizontalAdvance(kind)) << kind;
  panel.AddMessage({-1, "Implicit commit", "DDL"});
  EXPECT_GT(panel.View()->columnWidth(1), metrics.horizontalAdvance("Implicit commit"));
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.Cell(0, 0), "5");
  EXPECT_EQ(model.Cell(1, 0), "");
  EXPECT_EQ(model.data(model.index(1, 2), Qt::ToolTipRole).toString(), "two\nlines");
  panel.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(DebugPanelsTest, MessagesKeepTheNewestAndSayHowManyWereDropped) {
  TfrmDebugMessagesFrame panel;
  const int kept = TfrmDebugMessagesFrame::kKeptMessages;
  int routine = 0;
  auto add = [&](int i) { panel.AddMessage({i, "Message", QString::number(i), &routine}); };
  for (int i = 0; i < kept; ++i) add(i);
  const TDebugTextTableModel& model = panel.Model();
  EXPECT_EQ(model.rowCount(), kept);
  EXPECT_EQ(model.Cell(0, 2), "0");
  // One message over the limit drops message 0 and puts a notice in row 0, which is why the table
  // has one row more than the messages kept.
  add(kept);
  ASSERT_EQ(model.rowCount(), kept + 1);
  EXPECT_EQ(model.Cell(0, 2), QStringLiteral("1 older message dropped; the newest %1 are kept.")
                                  .arg(kept));
  EXPECT_EQ(model.Cell(0, 0), "") << "the notice is of no line";
  // Two more make three dropped in all, 0, 1 and 2. Message 3 is then the oldest, in row 1 under
  // the notice, and the newest, kept + 2, is in the last row.
  for (int i = kept + 1; i < kept + 3; ++i) add(i);
  ASSERT_EQ(model.rowCount(), kept + 1);
  EXPECT_EQ(model.Cell(0, 2), QStringLiteral("3 older messages dropped; the newest %1 are kept.")
                                  .arg(kept));
  EXPECT_EQ(model.Cell(1, 2), "3");
  EXPECT_EQ(model.Cell(kept, 2), QString::number(kept + 2));

  // Each row keeps its own routine and line after the shift.
  std::vector<std::pair<const void*, int>> activated;
  QObject::connect(&panel, &TfrmDebugMessagesFrame::MessageActivated,
                   [&](const void* from, int line) { activated.emplace_back(from, line); });
  // Row 1 reports message 3 with its routine; the notice in row 0 belongs to no routine and must
  // report nothing, so one activation is expected from two double clicks.
  emit panel.View()->doubleClicked(model.index(1, 2));
  emit panel.View()->doubleClicked(model.index(0, 2));
  ASSERT_EQ(activated.size(), 1u);
  EXPECT_EQ(activated[0], std::make_pair(static_cast<const void*>(&routine), 3));

  // Clearing must also reset the dropped count, or the next message would come with an outdated
  // notice.
  panel.Clear();
  add(1);
  EXPECT_EQ(panel.DroppedMessages(), 0);
  EXPECT_EQ(model.Cell(0, 2), "1");
}

TEST(DebugPanelsTest, ResultsShowEachSetWithItsColumnsAndOneOutRowLast) {
  TfrmDebugResultsFrame panel;
  // Only the addresses matter: they tell one routine from another, and the numbers are not read.
  int caller = 0, callee = 0;
  panel.AddResultSet(&caller, "p_calc",
                     ResultSetRows({{"id", "name"},
                                    {{TSqlValue::FromInt64(1), TSqlValue::FromText("a")},
                                     {TSqlValue::FromInt64(2), TSqlValue::Null()}}}));
  TDebugVariableList variables;
  variables.push_back(Variable("a", "INT", TSqlValue::FromInt64(1), TDebugVariableKind::In));
  variables.push_back(
      Variable("b", "VARCHAR(10)", TSqlValue::FromText("x"), TDebugVariableKind::Out));
  variables.push_back(Variable("c", "INT", TSqlValue::Null(), TDebugVariableKind::InOut));
  // Each pause replaces the OUT row; a set that comes after it goes before it.
  panel.RoutineSuspended(&caller, "p_calc", OutputParameterRow(variables));
  panel.RoutineSuspended(&caller, "p_calc", OutputParameterRow(variables));
  panel.AddResultSet(&caller, "p_calc",
                     ResultSetRows({{"total", "count", "max"},
                                    {{TSqlValue::FromInt64(7), TSqlValue::FromInt64(2),
                                      TSqlValue::FromInt64(5)}}}));
  panel.RoutineFinished(&caller, "p_calc", OutputParameterRow(variables));

  auto rows = [&] {
    QStringList lines;
    // The model is fetched at each call because the panel may put another one in the grid, for a
    // wider set or another tab.
    QAbstractItemModel* grid = panel.Grid()->model();
    for (int row = 0; row < grid->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < grid->columnCount(); ++column)
        cells << grid->index(row, column).data().toString();
      lines << cells.join('|');
    }
    return lines;
  };
  // The widest set has three columns, so with the label column each row has four cells and
  // narrower sets end in empty ones. The OUT row leaves out a, an IN parameter, and appears once
  // after two pauses and the finish.
  EXPECT_EQ(rows(), (QStringList{"Result 1|id|name|", "|1|a|", "|2|<null>|",
                                 "Result 2|total|count|max", "|7|2|5",
                                 "OUT values|b = 'x'|c = <null>|"}));
  EXPECT_TRUE(panel.Grid()->model()->index(0, 1).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(panel.Grid()->model()->index(1, 1).data(Qt::FontRole).value<QFont>().bold());
  // A later set that fits goes in before the OUT row, which stays last.
  QAbstractItemModel* before = panel.Grid()->model();
  // One column fits the three already there, so the same model can take the rows. The two new rows
  // move the OUT row from index 5 to 7, and it has to keep its bold font there.
  panel.AddResultSet(&caller, "p_calc", ResultSetRows({{"x"}, {{TSqlValue::FromInt64(2)}}}));
  EXPECT_EQ(panel.Grid()->model(), before) << "appended, not rebuilt";
  EXPECT_EQ(rows().mid(5), (QStringList{"Result 3|x||", "|2||", "OUT values|b = 'x'|c = <null>|"}));
  EXPECT_TRUE(panel.Grid()->model()->index(7, 0).data(Qt::FontRole).value<QFont>().bold());

  // A set that fits the shown columns is appended; a routine without OUT values adds no row,
  // another routine gets its own tab.
  panel.RoutineFinished(&callee, "f_twice", {});
  // The callee has neither a result set nor OUT values yet, so it gets no tab.
  EXPECT_EQ(panel.Tabs()->count(), 1);
  panel.AddResultSet(&callee, "f_twice", ResultSetRows({{"x", "y"}, {}}));
  panel.AddResultSet(&callee, "f_twice", ResultSetRows({{"x"}, {{TSqlValue::FromInt64(2)}}}));
  EXPECT_EQ(panel.Tabs()->count(), 2);
  // The callee's tab is shown without being selected by the test, and its results are numbered
  // from 1 again. The first set has no rows and still shows its header.
  EXPECT_EQ(rows(), (QStringList{"Result 1|x|y", "Result 2|x|", "|2|"}));
  panel.Tabs()->setCurrentIndex(0);
  // The caller's rows survive the change of tab: six from before and the two of the third set.
  EXPECT_EQ(panel.Grid()->model()->rowCount(), 8);

  panel.Clear();
  EXPECT_EQ(panel.Tabs()->count(), 0);
  EXPECT_EQ(panel.Grid()->model(), nullptr);
}

TEST(DebugPanelsTest, LastStatementShowsThePlanOnlyWhenThereIsOne) {
  TfrmDebugLastStatementFrame panel;
  panel.ShowStatement("SELECT 1", "");
  EXPECT_EQ(panel.Text(), "Statement:\n----------\nSELECT 1\n\n");
  panel.ShowStatement("SELECT 1", "ALL t");
  EXPECT_EQ(panel.Text(),
            "Statement:\n----------\nSELECT 1\n\nStatement Plan:\n---------------\nALL t");
  // The plan's columns line up, however long a name or value.
  panel.ShowStatement("SELECT 1", "id\tselect_type\ttable\n1\tSIMPLE\tcustomers\n");
  // Tabs part the plan's cells. A column is as wide as its longest text plus two spaces: id takes
  // 4 characters and select_type 13. The last column gets no padding.
  EXPECT_TRUE(panel.Text().endsWith("---------------\n"
                                    "id  select_type  table\n"
                                    "1   SIMPLE       customers\n"))
      << panel.Text().toStdString();
  panel.Clear();
  EXPECT_EQ(panel.Text(), "");
}

// A minimal routine for the call stack, with a fixed name, variables the test fills in directly
// and no special variables.
class TStackRoutine : public IDebugStackRoutine {
 public:
  std::string GetRoutineName() const override { return "p_calc"; }
  TDebugVariableList& GetVariables() override { return variables; }
  std::optional<std::int64_t> GetSpecialVariable(std::string_view) const override { return {}; }
  TDebugVariableList variables;
};

TEST(DebugPanelsTest, CallStackShowsEachFrameWithItsArgumentsAndReportsADoubleClick) {
  TStackRoutine routine;
  routine.variables.push_back(
      Variable("a", "INT", TSqlValue::FromInt64(5), TDebugVariableKind::In));
  routine.variables.push_back(
      Variable("m", "VARCHAR(5)", TSqlValue::FromText("abc"), TDebugVariableKind::InOut));
  routine.variables.push_back(Variable("o", "INT", TSqlValue::Null(), TDebugVariableKind::Out));
  TCallStack stack;
  stack.Push(&routine).ReturnLine = 3;  // the caller, at its CALL on line 3
  TCallStackItem& callee = stack.Push(&routine);
  callee.CallLine = 3;  // a line of the caller's text: never the callee's
  TfrmDebugCallStackFrame panel;
  // The 7 is the line where execution stands now and goes to the innermost frame, listed first.
  // The caller's row takes its line from ReturnLine.
  panel.ShowCallStack(CallStackRows(stack, 7));
  ASSERT_EQ(panel.List()->count(), 2);
  // Two arguments are listed for three variables, and the present values 5 and 'abc' do not
  // appear: the text is not read from the variables' current values.
  EXPECT_EQ(panel.List()->item(0)->text(), "p_calc(<null>, <null>)");
  QSignalSpy activated(&panel, &TfrmDebugCallStackFrame::FrameActivated);
  // Each frame at the line it stands on: the callee's current statement, the caller's call.
  for (int row : {0, 1}) emit panel.List()->itemDoubleClicked(panel.List()->item(row));
  ASSERT_EQ(activated.count(), 2);
  EXPECT_EQ(activated[0][1].toInt(), 7);
  EXPECT_EQ(activated[1][1].toInt(), 3);
  panel.Clear();
  EXPECT_EQ(panel.List()->count(), 0);
}

}  // namespace
}  // namespace quelmo
