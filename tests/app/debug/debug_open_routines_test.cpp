// Open Additional Routines offers the debugged database's routines and opens the chosen ones.
#include <QTabWidget>

#include "debug_session_fixture.h"

namespace quelmo::app_test {
namespace {

TEST_F(DebugSessionTest, OpenAdditionalRoutinesOpensAPagePerChosenRoutineOnce) {
  EXPECT_FALSE(Action("aOpen")->isEnabled());
  StartDebugging("place_order", {"1", "10"});
  ASSERT_TRUE(Action("aOpen")->isEnabled());
  QTabWidget* pages = Window().RoutinePages();
  ASSERT_EQ(pages->count(), 1);
  QStringList offered;
  Session().ChooseObjects = [&](const TObjectList& available, TObjectList& selected) {
    for (IXNR_BaseInterface* object : available) {
      offered << QString::fromStdString(object->GetName());
      if (object->GetName() == "credit_rating" || object->GetName() == "place_order")
        selected.push_back(object);
    }
    return true;
  };
  Settled([&] { Action("aOpen")->trigger(); });
  EXPECT_TRUE(offered.contains("place_order"));
  EXPECT_TRUE(offered.contains("report_customers"));
  EXPECT_TRUE(offered.contains("credit_rating"));
  // The routine being debugged keeps its one page.
  ASSERT_EQ(pages->count(), 2);
  EXPECT_EQ(pages->tabText(1), "credit_rating");
  Settled([&] { Action("aOpen")->trigger(); });
  EXPECT_EQ(pages->count(), 2);
  // A cancelled choice opens nothing.
  Session().ChooseObjects = [](const TObjectList& available, TObjectList& selected) {
    selected = available;
    return false;
  };
  Settled([&] { Action("aOpen")->trigger(); });
  EXPECT_EQ(pages->count(), 2);
}

}  // namespace
}  // namespace quelmo::app_test
