#include "db/listener_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/cursor.h"
#include "db/listener_errors.h"
#include "db/support/test_connectivity.h"

namespace quelmo {

namespace {

// Each listener writes its name; one may be given something to do when told.
struct TNamedListener : IXNR_ConnectionListener, IXNR_StatementListener {
  std::string name;
  std::vector<std::string>* journal;
  std::function<void()> also;

  TNamedListener(std::string name, std::vector<std::string>* journal)
      : name(std::move(name)), journal(journal) {}
  void Told(int kind = 0) {
    journal->push_back(name + ":" + std::to_string(kind));
    if (also) also();
  }
  void ConnectionNotify(const TXNR_ConnectionEvent& event) override { Told(event.GetKind()); }
  void StatementNotify(const TXNR_StatementEvent& event) override { Told(event.GetKind()); }
};

struct TJournalOwner : TXNR_ConnectionOwner {
  std::vector<std::string>* journal;
  explicit TJournalOwner(std::vector<std::string>* journal) : journal(journal) {}
  void ConnectionNotification(TXNR_Connection&, TXNR_ConnectionEventKind kind, TXNR_Statement*,
                              std::string_view) override {
    journal->push_back("owner:" + std::to_string(kind));
  }
  void ForgetConnection(TXNR_Connection&) override {}
};

}  // namespace

// A listener that frees what holds the set ends the walk: nothing of the freed set or its
// holder is touched afterwards (the sanitizer build sees any touch), and later listeners are
// not told about an object that no longer exists.
TEST(ListenerSetTest, AListenerThatFreesTheHolderEndsTheWalk) {
  std::vector<std::string> journal;
  TNamedListener first("A", &journal), second("B", &journal), third("C", &journal);
  auto holder = std::make_unique<TListenerSet<TNamedListener>>();
  holder->Add(&first);
  holder->Add(&second);
  holder->Add(&third);
  second.also = [&] { holder.reset(); };
  holder->Notify([](TNamedListener& listener) { listener.Told(); });
  EXPECT_EQ(journal, (std::vector<std::string>{"A:0", "B:0"}));
  EXPECT_EQ(holder, nullptr);
}

using ListenerFreesItsSenderTest = TestProductFixture;

TEST_F(ListenerFreesItsSenderTest, ConnectionAndStatementStopTellingOnceFreed) {
  std::vector<std::string> journal;
  TNamedListener first("A", &journal), second("B", &journal);
  TJournalOwner owner(&journal);

  auto connection = NewConnection();
  connection->AddListener(&first);
  connection->AddListener(&second);
  connection->SetOwner(&owner);
  first.also = [&] { connection.reset(); };
  connection->Log("x");
  // Everyone hears the connection go (kind 0); after that neither the second listener nor the
  // owner hears the log line of a connection that has gone.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1", "A:0", "B:0", "owner:0"}));

  journal.clear();
  connection = NewConnection();
  auto cursor = connection->CreateCursor();
  cursor->AddListener(&first);
  cursor->AddListener(&second);
  first.also = [&] { cursor.reset(); };
  cursor->DoChange();
  EXPECT_EQ(journal, (std::vector<std::string>{"A:8", "A:0", "B:0"}));
}

// While something goes, a listener that throws must not keep the others from hearing it: one
// not told would keep a pointer to the freed object.
TEST_F(ListenerFreesItsSenderTest, EveryoneHearsOfWhatGoesWhateverOneListenerThrows) {
  std::vector<std::string> reported;
  XNR_SetListenerErrorReporter([&](std::string_view line) { reported.emplace_back(line); });
  std::vector<std::string> journal;
  TNamedListener thrower("A", &journal), second("B", &journal);
  thrower.also = [] { throw EDatabaseError("refused"); };
  TJournalOwner owner(&journal);

  auto connection = NewConnection();
  auto cursor = connection->CreateCursor();
  cursor->AddListener(&thrower);
  cursor->AddListener(&second);
  connection->AddListener(&thrower);
  connection->AddListener(&second);
  connection->SetOwner(&owner);
  cursor.reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"A:0", "B:0", "A:4", "B:4", "owner:4"}));
  journal.clear();
  connection.reset();
  EXPECT_EQ(journal, (std::vector<std::string>{"A:0", "B:0", "owner:0"}));
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "A listener failed on a statement being destroyed: refused",
                          "A listener failed on a statement being removed: refused",
                          "A listener failed on a connection being destroyed: refused",
                      }));
  XNR_SetListenerErrorReporter(nullptr);
}

}  // namespace quelmo
