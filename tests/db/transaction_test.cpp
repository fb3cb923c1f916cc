/*
 * Checks that a transaction's flags, its change events and the commands it sends agree with one
 * another in normal, passive, autocommit and failing use. The fixture opens a fresh connection for
 * each test and counts the change events, and the tests compare that count and the connection's
 * log with the calls they made. The last tests destroy transactions and connections in different
 * orders to see that no object keeps a pointer to something already freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/support/test_connectivity.h"

namespace quelmo {

namespace {

class TransactionTest : public TestProductFixture {
 protected:
  void SetUp() override {
    TestProductFixture::SetUp();
    connection = NewConnection();
    connection->Connect();
    // Drops the CONNECT entry, so each expected log starts with the test's own calls.
    connection->serverLog.clear();
  }
  void TearDown() override {
    // The connection goes before the factory, in reverse order of SetUp. Transactions are locals
    // of the test body and are already gone by now.
    connection.reset();
    TestProductFixture::TearDown();
  }

  std::unique_ptr<TXNR_Transaction> NewTransaction(bool passive) {
    auto transaction = XNR_CreateTransaction(*connection, passive);
    // Set after creation, so only later changes count. Capturing this is valid because the fixture
    // outlives the test body.
    transaction->OnChange = [this](TXNR_Transaction&) { ++changes; };
    return transaction;
  }

  std::unique_ptr<TTestConnection> connection;
  int changes = 0;
};

TEST_F(TransactionTest, StartWorkCommitAndRollbackKeepTheFlags) {
  auto transaction = NewTransaction(false);
  auto statement = connection->CreateStatement();
  // This link is how Execute finds the transaction whose work it marks.
  statement->SetTransaction(transaction.get());
  statement->SetSQLText("UPDATE t SET a = 1");

  transaction->Start();
  EXPECT_TRUE(transaction->GetStarted());
  EXPECT_FALSE(transaction->IsActive());  // started, but nothing ran yet
  statement->Execute();
  EXPECT_TRUE(transaction->GetWorkDone());
  EXPECT_TRUE(transaction->IsActive());
  transaction->Commit(false);
  EXPECT_FALSE(transaction->GetStarted());
  EXPECT_FALSE(transaction->GetWorkDone());

  transaction->Start();
  statement->Execute();
  transaction->Rollback();
  EXPECT_FALSE(transaction->IsActive());
  transaction->Start();
  // Sent as COMMIT RETAINING although no statement has run since this Start.
  transaction->Commit(true);
  EXPECT_EQ(
      connection->serverLog,
      (std::vector<std::string>{"START", "UPDATE t SET a = 1", "COMMIT", "START",
                                "UPDATE t SET a = 1", "ROLLBACK", "START", "COMMIT RETAINING"}));
  EXPECT_EQ(changes, 8);  // start, work, commit, start, work, rollback, start, commit
}

TEST_F(TransactionTest, StartDoesNotStartTwiceOnTheServer) {
  auto transaction = NewTransaction(false);
  transaction->Start();
  // Must notice that the transaction is already open; otherwise the log would hold START twice.
  transaction->Start();
  EXPECT_EQ(connection->serverLog, (std::vector<std::string>{"START"}));
}

TEST_F(TransactionTest, PassiveTransactionNeverReachesTheServer) {
  auto transaction = NewTransaction(true);
  auto statement = connection->CreateStatement();
  statement->SetTransaction(transaction.get());
  statement->SetSQLText("SELECT 1");
  transaction->Start();
  statement->Execute();
  transaction->Commit(false);
  transaction->Start();
  transaction->Rollback();
  transaction->Commit(true);
  // The one entry comes from the statement itself, which logs its SQL whatever kind of transaction
  // it belongs to.
  EXPECT_EQ(connection->serverLog, (std::vector<std::string>{"SELECT 1"}));
  // Its flags still follow the calls, so windows show the right state.
  EXPECT_FALSE(transaction->GetStarted());
  // Start, work, commit, start, rollback, commit: the last commit counts although nothing was
  // started before it.
  EXPECT_EQ(changes, 6);
}

TEST_F(TransactionTest, AutocommitIgnoresTheTransactionCommands) {
  auto transaction = NewTransaction(false);
  // Switching the mode raises no change event either, since the count below stays at 0.
  transaction->SetAutoCommit(true);
  transaction->Start();
  transaction->MarkWorkDone();
  transaction->Commit(false);
  transaction->Rollback();
  EXPECT_TRUE(connection->serverLog.empty());
  EXPECT_FALSE(transaction->GetStarted());
  EXPECT_FALSE(transaction->GetWorkDone());
  EXPECT_EQ(changes, 0);
}

TEST_F(TransactionTest, ServerErrorsPassOnAndLeaveTheFlags) {
  auto transaction = NewTransaction(false);
  transaction->Start();
  transaction->MarkWorkDone();
  connection->failServerCalls = true;
  // Start and the work mark have already raised the count to 2, so only later changes matter.
  const int before = changes;
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and could not share one braced list.
  for (auto call : {+[](TXNR_Transaction& t) { t.Commit(false); },
                    +[](TXNR_Transaction& t) { t.Rollback(); }}) {
    try {
      call(*transaction);
      // Reached only if the call did not throw. It returns from the test and throws nothing by
      // default, so the catch below does not hide it.
      FAIL();
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.ErrorNumber(), 2013);
    }
    EXPECT_TRUE(transaction->GetStarted());
    EXPECT_TRUE(transaction->GetWorkDone());
  }
  EXPECT_EQ(changes, before);

  // On the way out every error is swallowed.
  transaction->RollbackIfConnected();
  EXPECT_EQ(changes, before + 1);
}

TEST_F(TransactionTest, RollbackIfConnectedNeedsAConnectedConnection) {
  auto transaction = NewTransaction(false);
  transaction->Start();
  connection->Disconnect();
  // Removes START, so whatever appears afterwards must come from RollbackIfConnected.
  connection->serverLog.clear();
  const int before = changes;
  transaction->RollbackIfConnected();
  // Also takes the transaction off the connection's list, which the check on Transactions() shows.
  transaction->SetConnection(nullptr);
  transaction->RollbackIfConnected();
  EXPECT_TRUE(connection->serverLog.empty());
  EXPECT_EQ(changes, before);
  EXPECT_TRUE(connection->Transactions().empty());

  transaction->SetConnection(connection.get());
  connection->Connect();
  transaction->Start();
  transaction->RollbackIfConnected();
  // Only the last entry is compared, because the log also holds the reconnect.
  EXPECT_EQ(connection->serverLog.back(), "ROLLBACK");
  EXPECT_FALSE(transaction->GetStarted());
}

TEST_F(TransactionTest, EnsureTransactionStartsBeforeARowChanges) {
  auto transaction = NewTransaction(false);
  auto dataset = connection->CreateDataset();
  dataset->SetTransaction(transaction.get());
  dataset->Delete();
  EXPECT_EQ(connection->serverLog, (std::vector<std::string>{"START"}));
  EXPECT_TRUE(transaction->IsActive());
  // Finds the transaction open, so no second START is sent.
  dataset->Delete();
  EXPECT_EQ(connection->serverLog.size(), 1u);
}

TEST_F(TransactionTest, FreedTransactionIsLetGoByItsStatements) {
  auto transaction = NewTransaction(false);
  auto statement = connection->CreateStatement();
  auto dataset = connection->CreateDataset();
  auto procedure = XNR_CreateStoredProcedure(*connection);
  auto other = NewTransaction(false);
  statement->SetTransaction(transaction.get());
  procedure->SetTransaction(transaction.get());
  // Tied to a different transaction to show that only pointers to the freed one are cleared.
  dataset->SetTransaction(other.get());
  transaction.reset();
  EXPECT_EQ(statement->GetTransaction(), nullptr);
  EXPECT_EQ(procedure->GetTransaction(), nullptr);
  EXPECT_EQ(dataset->GetTransaction(), other.get());
  statement->SetSQLText("SELECT 1");
  statement->Execute();  // no transaction to mark: must not touch freed memory
}

TEST_F(TransactionTest, TransactionFreedAfterItsConnectionIsLetGoToo) {
  auto gone = NewConnection();
  auto dataset = gone->CreateDataset();
  auto procedure = XNR_CreateStoredProcedure(*gone);
  auto transaction = XNR_CreateTransaction(*gone, false);
  dataset->SetTransaction(transaction.get());
  procedure->SetTransaction(transaction.get());
  // The connection goes first, so the transaction, freed next, has to clear the pointers to itself
  // without its help.
  gone.reset();
  transaction.reset();
  EXPECT_EQ(dataset->GetTransaction(), nullptr);
  EXPECT_EQ(procedure->GetTransaction(), nullptr);
  EXPECT_EQ(procedure->GetConnection(), nullptr);
  dataset->EnsureTransaction();  // must not touch freed memory
}

}  // namespace

}  // namespace quelmo
