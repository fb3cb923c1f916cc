/*
 * Checks how connections and their statements, transactions and procedures are created through
 * registered connectivity records, and what a connection tells its listeners and owner. Recorders
 * append to one journal shared within a test, so comparing it checks the order between listeners
 * and owner as well as the content. Connections refer to listeners and owners by plain pointer. A
 * test therefore either declares the recorders before the connection, so that they outlive it, or
 * clears the pointer before they go.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "db/cursor.h"
#include "db/listener_errors.h"
#include "db/stored_procedure.h"
#include "db/support/test_connectivity.h"

namespace quelmo {

namespace {

// Writes each event as name:kind:text, so a connect heard by A reads "A:5:" with nothing after the
// second colon. The journal is borrowed and must outlive the last notification.
struct TRecordingListener : IXNR_ConnectionListener {
  std::string name;
  std::vector<std::string>* journal;
  std::function<void(const TXNR_ConnectionEvent&)> also;

  TRecordingListener(std::string name, std::vector<std::string>* journal)
      : name(std::move(name)), journal(journal) {}
  void ConnectionNotify(const TXNR_ConnectionEvent& event) override {
    journal->push_back(name + ":" + std::to_string(event.GetKind()) + ":" + event.GetText());
    // Runs after the entry is written, so an action that throws or removes listeners still leaves
    // its event in the journal.
    if (also) also(event);
  }
};

// Notes the kind alone under the fixed name "owner"; the event's text is dropped, which is why its
// entries have no second colon.
struct TRecordingOwner : TXNR_ConnectionOwner {
  std::vector<std::string>* journal;
  // Holds an address for comparison only: the connection is being destroyed when it is set, so it
  // must not be dereferenced later.
  TXNR_Connection* forgotten = nullptr;
  explicit TRecordingOwner(std::vector<std::string>* journal) : journal(journal) {}
  void ConnectionNotification(TXNR_Connection&, TXNR_ConnectionEventKind kind, TXNR_Statement*,
                              std::string_view) override {
    journal->push_back("owner:" + std::to_string(kind));
  }
  void ForgetConnection(TXNR_Connection& connection) override { forgotten = &connection; }
};

using ConnectivityFactoryTest = TestProductFixture;
using ConnectionTest = TestProductFixture;

TEST_F(ConnectivityFactoryTest, UnknownIdIsAClearError) {
  // MySQL is a type with a name but no registered creator here, so the error can say which product
  // is missing.
  EXPECT_THROW(XNR_CreateConnection(ctMySQL), EDatabaseError);
  try {
    XNR_GetConnectivity(ctMySQL);
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "No database connectivity is registered for MySQL.");
  }
  // A number cast to the enum has to end in the same error class as a type that is merely
  // unregistered.
  EXPECT_THROW(XNR_CreateConnection(static_cast<TXNR_ConnectionType>(200)), EDatabaseError);
  // After shutdown the registrations are gone.
  XNR_FreeConnectivityFactory();
  EXPECT_THROW(XNR_CreateConnection(kTestConnectionType), EDatabaseError);
}

TEST_F(ConnectivityFactoryTest, RegisteringTwiceReplacesTheRecord) {
  int secondCreatorCalls = 0;
  TXNR_ConnectivityRecord second = TestConnectivityRecord();
  // The creator refers to a local counter, so this record must not be used once the test body has
  // ended.
  second.CreateConnection = [&] {
    ++secondCreatorCalls;
    return std::make_unique<TTestConnection>();
  };
  XNR_RegisterConnectivity(second);
  XNR_CreateConnection(kTestConnectionType);
  // Exactly one call shows two things: the later record is the one used, and registering alone
  // creates no connection.
  EXPECT_EQ(secondCreatorCalls, 1);
  EXPECT_EQ(XNR_GetConnectivity(kTestConnectionType).ConnectionType, kTestConnectionType);

  // Just the type is filled in. Registration itself rejects such a record, before anyone asks it
  // for a connection.
  TXNR_ConnectivityRecord incomplete;
  incomplete.ConnectionType = ctFirebird;
  EXPECT_THROW(XNR_RegisterConnectivity(incomplete), EAssertionFailed);
}

TEST_F(ConnectivityFactoryTest, EveryCreatorAttachesToItsConnection) {
  std::vector<std::string> journal;
  TRecordingListener listener("L", &journal);
  auto connection = NewConnection();
  connection->AddListener(&listener);

  auto statement = XNR_CreateStatement(*connection);
  auto cursor = XNR_CreateCursor(*connection);
  auto dataset = connection->CreateDataset();
  EXPECT_EQ(statement->GetConnection(), connection.get());
  EXPECT_EQ(cursor->GetConnection(), connection.get());
  EXPECT_EQ(dataset->GetConnection(), connection.get());
  // Cursor and dataset are the same class in the test product, so this flag is what tells which of
  // the two was asked for.
  EXPECT_TRUE(dynamic_cast<TTestDataset&>(*cursor).cursorMode);
  EXPECT_FALSE(dynamic_cast<TTestDataset&>(*dataset).cursorMode);
  // All three kinds count as statements of the connection and are listed in the order they were
  // created.
  EXPECT_EQ(connection->Statements(),
            (std::vector<TXNR_Statement*>{statement.get(), cursor.get(), dataset.get()}));
  // One kind 3 event for each statement as it attaches, with an empty text.
  EXPECT_EQ(journal, (std::vector<std::string>{"L:3:", "L:3:", "L:3:"}));

  auto active = connection->CreateTransaction();
  auto passive = XNR_CreateTransaction(*connection, true);
  EXPECT_FALSE(active->GetPassive());
  EXPECT_TRUE(passive->GetPassive());
  EXPECT_EQ(passive->GetConnection(), connection.get());
  EXPECT_EQ(connection->Transactions(),
            (std::vector<TXNR_Transaction*>{active.get(), passive.get()}));

  auto procedure = XNR_CreateStoredProcedure(*connection);
  EXPECT_EQ(procedure->GetConnection(), connection.get());

  // Freed objects detach themselves; a statement's removal is told to the listeners.
  journal.clear();
  cursor.reset();
  passive.reset();
  EXPECT_EQ(connection->Statements(),
            (std::vector<TXNR_Statement*>{statement.get(), dataset.get()}));
  EXPECT_EQ(connection->Transactions(), (std::vector<TXNR_Transaction*>{active.get()}));
  // A cursor and a transaction both went, yet there is a single entry: the transaction leaves the
  // connection's list without a notification.
  EXPECT_EQ(journal, (std::vector<std::string>{"L:4:"}));
}

TEST_F(ConnectivityFactoryTest, StoredProcedureNeedsACreator) {
  // A record lacking the procedure creator is accepted here, unlike one with only its type set.
  // The gap shows when a procedure is requested.
  XNR_RegisterConnectivity(TestConnectivityRecord(false));
  auto connection = NewConnection();
  try {
    XNR_CreateStoredProcedure(*connection);
    FAIL();
  } catch (const EAssertionFailed& error) {
    EXPECT_STREQ(error.what(), "Assertion failure");
  }
}

TEST_F(ConnectivityFactoryTest, CloneCopiesSettingsAndConnectsOnlyWhenAsked) {
  auto source = NewConnection();
  source->Params().SetValue("PORT", "3307");
  source->SetUserName("root");
  source->SetPassword("secret");
  source->SetServer("db.example");
  source->SetDatabase("shop");
  source->SetRole("admin");
  source->SetIntegerSetting(5);
  std::vector<std::string> journal;
  TRecordingOwner owner(&journal);
  source->SetOwner(&owner);

  // The test never connects the source, so the clone's state in each pass comes from the flag and
  // not from the source.
  for (bool connect : {false, true}) {
    auto clone = XNR_CloneConnection(*source, connect);
    EXPECT_EQ(clone->GetConnectionType(), kTestConnectionType);
    EXPECT_EQ(clone->Params(), source->Params());
    EXPECT_EQ(clone->GetUserName(), "root");
    EXPECT_EQ(clone->GetPassword(), "secret");
    EXPECT_EQ(clone->GetServer(), "db.example");
    EXPECT_EQ(clone->GetDatabase(), "shop");
    EXPECT_EQ(clone->GetRole(), "admin");
    EXPECT_EQ(clone->GetIntegerSetting(), 5);
    EXPECT_EQ(clone->GetOwner(), &owner);
    EXPECT_TRUE(clone->IsClone());
    EXPECT_EQ(clone->GetConnected(), connect);
    // The clone shares the source's owner. Clearing it first keeps the clone's destruction at the
    // end of the pass from being reported there.
    clone->SetOwner(nullptr);
  }
  EXPECT_FALSE(source->IsClone());
  // The owner is declared after the source and so is destroyed before it. Without this line the
  // source would hold a dangling owner pointer while it is being destroyed.
  source->SetOwner(nullptr);
}

TEST_F(ConnectionTest, ListenersHearEventsInOrderAndOwnerLast) {
  std::vector<std::string> journal;
  TRecordingListener first("A", &journal), second("B", &journal), third("C", &journal);
  TRecordingOwner owner(&journal);
  auto connection = NewConnection();
  connection->AddListener(&first);
  connection->AddListener(&second);
  connection->AddListener(&first);  // once only
  connection->SetOwner(&owner);
  int afterConnect = 0;
  connection->OnAfterConnect = [&](TXNR_Connection& sender) {
    ++afterConnect;
    // Server information is fresh before anyone hears of the connect.
    EXPECT_EQ(sender.ServerInfo().GetValue("SERVER_VERSION"), "1.0-test");
  };

  connection->Connect();
  connection->Disconnect();
  EXPECT_EQ(afterConnect, 1);
  // Every event reaches the listeners in the order they were added and then the owner: 5 for the
  // connect, 6 for the disconnect. Adding A a second time neither doubles its entries nor moves it
  // behind B.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"A:5:", "B:5:", "owner:5", "A:6:", "B:6:", "owner:6"}));

  journal.clear();
  connection->SetOwner(nullptr);
  // An empty text logs nothing at all, not even a line holding just the prefix.
  connection->LogLines("> ", "");
  EXPECT_TRUE(journal.empty());
  // Both CRLF and a bare LF end a line. Three lines with two listeners give six entries, and each
  // line goes to both listeners before the next one starts.
  connection->LogLines("> ", "one\r\ntwo\nthree");
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1:> one", "B:1:> one", "A:1:> two", "B:1:> two",
                                               "A:1:> three", "B:1:> three"}));

  // A listener that removes itself, and one removed by an earlier listener, during one
  // notification: the first still finishes, the removed one is not called.
  journal.clear();
  connection->AddListener(&third);
  // Removal only takes the listeners off the connection's list. The objects live on in the test,
  // so this function can finish although it belongs to a listener that was just removed.
  first.also = [&](const TXNR_ConnectionEvent&) {
    connection->RemoveListener(&first);
    connection->RemoveListener(&second);
  };
  connection->Log("x");
  connection->Log("y");
  // For "x", A is noted and then takes itself and B off. B is skipped although it was listed when
  // the event began, and C must not be missed because the list shrank. For "y" only C remains.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:1:x", "C:1:x", "C:1:y"}));
  EXPECT_EQ(connection->Listeners(), (std::vector<IXNR_ConnectionListener*>{&third}));
}

TEST_F(ConnectionTest, HookReplacesDispatchToListeners) {
  std::vector<std::string> journal;
  TRecordingListener listener("A", &journal);
  auto connection = NewConnection();
  connection->AddListener(&listener);
  std::size_t hookedListeners = 0;
  // An installed hook takes the place of the usual dispatch. It receives the list and the event,
  // and A stays silent because the hook does not pass the event on.
  connection->OnNotifyListeners = [&](TXNR_Connection&,
                                      const std::vector<IXNR_ConnectionListener*>& listeners,
                                      const TXNR_ConnectionEvent& event) {
    hookedListeners = listeners.size();
    journal.push_back("hook:" + event.GetText());
  };
  connection->Log("x");
  EXPECT_EQ(journal, (std::vector<std::string>{"hook:x"}));
  EXPECT_EQ(hookedListeners, 1u);
  // The hook writes to a local declared after the connection, which is gone by the time the
  // connection is destroyed. A notification sent during that destruction would otherwise write
  // through a dangling reference.
  connection->OnNotifyListeners = nullptr;
}

TEST_F(ConnectionTest, StatementRegistrationIsCountedOnce) {
  std::vector<std::string> journal;
  TRecordingListener listener("A", &journal);
  std::vector<TXNR_Statement*> data;
  auto connection = NewConnection();
  listener.also = [&](const TXNR_ConnectionEvent& event) { data.push_back(event.GetData()); };
  connection->AddListener(&listener);
  // Made directly and not by the connection, so registration is entirely in the test's hands.
  TTestStatement stray;
  connection->RegisterStatement(&stray);
  connection->RegisterStatement(&stray);
  connection->UnregisterStatement(&stray);
  connection->UnregisterStatement(&stray);  // never registered now: still told
  // The two directions differ: a repeated registration is silent, while a repeated removal is
  // announced again. Four calls therefore give three events, 3, 4 and 4.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:3:", "A:4:", "A:4:"}));
  // The event carries the statement itself, even when that statement was no longer on the list.
  EXPECT_EQ(data, (std::vector<TXNR_Statement*>{&stray, &stray, &stray}));
  EXPECT_TRUE(connection->Statements().empty());
}

TEST_F(ConnectionTest, DestroyedConnectionDetachesWhatIsStillAttached) {
  auto connection = NewConnection();
  auto statement = connection->CreateStatement();
  auto dataset = connection->CreateDataset();
  auto transaction = connection->CreateTransaction();
  // Links the statement to the transaction as well, so the objects that outlive the connection
  // also refer to each other.
  statement->SetTransaction(transaction.get());
  std::vector<std::string> journal;
  TRecordingListener listener("A", &journal);
  TRecordingOwner owner(&journal);
  listener.also = [&](const TXNR_ConnectionEvent& event) {
    // Kind 0 comes first, while everything is still attached.
    EXPECT_EQ(event.GetConnection()->Statements().size(), 2u);
    // The event's pointer is used because the unique pointer is already empty while its reset is
    // destroying the connection.
    EXPECT_EQ(transaction->GetConnection(), event.GetConnection());
  };
  connection->AddListener(&listener);
  connection->SetOwner(&owner);
  TXNR_Connection* address = connection.get();

  connection.reset();
  // Only the destruction is announced. Detaching the statement and the dataset adds no kind 4
  // entries.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:0:", "owner:0"}));
  EXPECT_EQ(owner.forgotten, address);
  EXPECT_EQ(statement->GetConnection(), nullptr);
  EXPECT_EQ(dataset->GetConnection(), nullptr);
  EXPECT_EQ(transaction->GetConnection(), nullptr);
  // Freeing them afterwards touches nothing of the gone connection (the sanitizer build
  // would catch it).
  statement.reset();
  dataset.reset();
  transaction.reset();
}

// An exception from a notification sent by a destructor would end the process: it is kept
// from leaving and reported, and the object goes as it would have.
TEST_F(ConnectionTest, ListenersThrowingWhileThingsAreDestroyedAreContained) {
  std::vector<std::string> reported;
  XNR_SetListenerErrorReporter([&](std::string_view line) { reported.emplace_back(line); });
  struct TThrowingOwner : TRecordingOwner {
    using TRecordingOwner::TRecordingOwner;
    // Throws instead of recording, so the connection's last call to its owner fails as well.
    void ForgetConnection(TXNR_Connection&) override { throw EDatabaseError("owner refuses"); }
  };
  struct TThrowingStatementListener : IXNR_StatementListener {
    void StatementNotify(const TXNR_StatementEvent&) override {
      throw EDatabaseError("statement listener refuses");
    }
  } statement_listener;
  std::vector<std::string> journal;
  TRecordingListener listener("A", &journal);
  listener.also = [](const TXNR_ConnectionEvent& event) {
    // Only the two kinds sent during destruction throw; the kind 3 events pass, so setting up the
    // objects is undisturbed.
    if (event.GetKind() == cekStatementRemoved || event.GetKind() == cekDestroying) {
      throw EDatabaseError("kind " + std::to_string(event.GetKind()));
    }
  };
  TThrowingOwner owner(&journal);
  auto connection = NewConnection();
  connection->AddListener(&listener);
  connection->SetOwner(&owner);
  auto statement = connection->CreateStatement();
  auto cursor = connection->CreateCursor();
  cursor->AddListener(&statement_listener);
  // Kept past the connection's end to show that it is still detached after both the listener and
  // the owner have thrown.
  auto procedure = XNR_CreateStoredProcedure(*connection);

  statement.reset();
  cursor.reset();
  EXPECT_TRUE(connection->Statements().empty());
  connection.reset();
  EXPECT_EQ(procedure->GetConnection(), nullptr);
  // The statement reports its removal. The cursor reports its own listener first and then its
  // removal. The connection reports its listener and then its owner. That makes five lines, and a
  // failure at one step does not stop the steps after it.
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "A listener failed on a statement being removed: kind 4",
                          "A listener failed on a statement being destroyed: statement listener "
                          "refuses",
                          "A listener failed on a statement being removed: kind 4",
                          "A listener failed on a connection being destroyed: kind 0",
                          "A listener failed on a connection being destroyed: owner refuses",
                      }));
  // The reporter is not tied to a connection and refers to the local list, so it has to be unset
  // before that list goes.
  XNR_SetListenerErrorReporter(nullptr);
}

TEST_F(ConnectionTest, ExecuteImmediate) {
  auto connection = NewConnection();
  // With false the text is sent as it is; with true, as below, it is wrapped in a transaction of
  // its own.
  connection->ExecuteImmediate("SET x = 1", false);
  EXPECT_EQ(connection->serverLog, (std::vector<std::string>{"SET x = 1"}));

  connection->serverLog.clear();
  connection->ExecuteImmediate("UPDATE t SET a = 1", true);
  EXPECT_EQ(connection->serverLog,
            (std::vector<std::string>{"START", "UPDATE t SET a = 1", "COMMIT"}));
  // Nothing it created stays attached.
  EXPECT_TRUE(connection->Statements().empty());
  EXPECT_TRUE(connection->Transactions().empty());

  // A failing statement rolls its own transaction back and the statement's error comes out.
  connection->serverLog.clear();
  TXNR_ConnectivityRecord failing = TestConnectivityRecord();
  // Only the statement creator changes. Transactions still come from the test product, which is
  // why START and ROLLBACK are logged.
  failing.CreateStatement = [](TXNR_Connection&) {
    struct TFailing : TTestStatement {
      // Throws without writing to the log, so the INSERT does not appear between START and
      // ROLLBACK.
      void Execute() override { throw EDatabaseError("Duplicate entry", 1062, "23000"); }
    };
    return std::make_unique<TFailing>();
  };
  // The connection made earlier uses the new creator too, so creators are not fixed at the time a
  // connection is made.
  XNR_RegisterConnectivity(failing);
  try {
    connection->ExecuteImmediate("INSERT INTO t VALUES (1)", true);
    FAIL();
  } catch (const EDatabaseError& error) {
    // Number, state and text must survive the rollback unchanged; callers would lose the cause if
    // the error were replaced by another.
    EXPECT_EQ(error.ErrorNumber(), 1062);
    EXPECT_EQ(error.SqlState(), "23000");
    EXPECT_STREQ(error.what(), "Duplicate entry");
  }
  EXPECT_EQ(connection->serverLog, (std::vector<std::string>{"START", "ROLLBACK"}));
}

TEST_F(ConnectionTest, CursorWithOptionsAndBaseAnswers) {
  auto connection = NewConnection();
  auto cursor =
      connection->CreateCursorWithOptions(TNameValueList{"TIMEOUT=-1", "FETCH=10"}, "metadata");
  // Each entry is split into a name and a value, so "TIMEOUT=-1" arrives as TIMEOUT with the text
  // -1.
  EXPECT_EQ(dynamic_cast<TTestDataset&>(*cursor).options,
            (std::map<std::string, std::string>{{"TIMEOUT", "-1"}, {"FETCH", "10"}}));
  EXPECT_TRUE(connection->SupportsMultipleConnections());
  EXPECT_FALSE(connection->SupportsStatementKind(skInsert));
  // A question about error details that has no answer gives an empty text and does not throw.
  EXPECT_EQ(connection->GetErrorInfo(EDatabaseError("x"), "MESSAGE"), "");
  // Names depend on the type alone and are available even where no connectivity is registered for
  // it.
  EXPECT_STREQ(XNR_ConnectionTypeName(ctMySQL), "MySQL");
  EXPECT_STREQ(XNR_ConnectionTypeName(ctMSSQL), "Microsoft SQL Server");
}

}  // namespace

}  // namespace quelmo
