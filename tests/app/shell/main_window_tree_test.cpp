// The main window against the private server: registering through the form and connecting,
// the routine tree the connect lists, the keyboard's way to the same commands, and the welcome
// page's connect links.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <memory>
#include <stdexcept>

#include "app/debug/debugger_actions.h"
#include "app/dialogs/register_database.h"
#include "app/shell/welcome_frame.h"
#include "db/mysql/test_server.h"
#include "foundation/file_io.h"
#include "main_window_fixture.h"
#include "modal_answerer.h"
#include "routine_test_objects.h"

namespace quelmo {
namespace {

using app_test::MainWindowTest;
using app_test::ModalAnswerer;

// Fills in the next register wizard with the private server's account, tests the connection,
// answers its note and finishes; then the question that follows is answered with Yes.
class RegisterFormFiller : public QObject {
 public:
  // The wizard is modal and blocks the code that opened it, so a timer works it from inside its
  // event loop, one step per tick: 0 fills in the form, 1 answers the test's note, 2 finishes. The
  // alias is copied, but the server is held by reference and must outlive this object.
  RegisterFormFiller(QString alias, const test::TestServer& server) {
    connect(&timer_, &QTimer::timeout, this, [this, alias, &server] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* form = qobject_cast<TfrmRegisterDatabase*>(modal);
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (step_ == 0 && form && form->isVisible()) {
        // The account fields are filled in after leaving the first page, as a user would reach
        // them.
        form->next();
        form->AliasEdit()->setText(alias);
        form->HostEdit()->setText("127.0.0.1");
        form->PortEdit()->setValue(int(server.port));
        form->UserEdit()->setText(QString::fromStdString(server.user));
        form->PasswordEdit()->setText(QString::fromStdString(server.password));
        form->TestConnection();
        step_ = 1;
      } else if (step_ == 1 && box && box->isVisible()) {
        // The text is saved before the click, since the box may be gone afterwards.
        test_note_ = box->text();
        box->button(QMessageBox::Ok)->click();
        step_ = 2;
      } else if (step_ == 2 && form && !form->Busy()) {
        // Stops polling before Finish, so that the question that follows is left to the answerer
        // alone.
        timer_.stop();
        // Created before the click, because the question may come up while click() is still
        // running.
        after_ =
            std::make_unique<ModalAnswerer>(ModalAnswerer::Action::kClick, QMessageBox::Yes, false);
        form->button(QWizard::FinishButton)->click();
      }
    });
    timer_.start(5);
  }

  const QString& test_note() const { return test_note_; }
  // The question after Finish.
  QString after_text() const { return after_ ? after_->seen().text : QString(); }

 private:
  QTimer timer_;
  int step_ = 0;
  QString test_note_;
  std::unique_ptr<ModalAnswerer> after_;
};

// Joins a node's name and its grey text, as in "orders.trg_ins | BEFORE INSERT". A node without
// grey text, such as "Input", gets no bar.
QString Text(const QModelIndex& index) {
  const QString grey = index.data(kGreyTextRole).toString();
  return index.data().toString() + (grey.isEmpty() ? "" : " | " + grey);
}

// The subtree under `index`, one line per node, indented by depth.
QString Subtree(const QAbstractItemModel& model, const QModelIndex& index, int depth = 0) {
  // The node itself is not listed, only what lies below it. Its children start at depth 0 without
  // indent, and each level adds two spaces, so a parameter at depth 3 has six. A node without
  // children adds nothing, which ends the recursion.
  QString lines;
  for (int row = 0; row < model.rowCount(index); ++row) {
    const QModelIndex child = model.index(row, 0, index);
    lines += QString(depth * 2, ' ') + Text(child) + "\n" + Subtree(model, child, depth + 1);
  }
  return lines;
}

// Connects to a real server but takes the routine lists from the fixture, so the expected tree
// does not depend on what the server happens to hold.
class MainWindowTreeTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The loader refers to this test object, so it may only be called while the test lives. A test
    // can put another loader in its place before it connects.
    SetRoutineGroupLoaderForTesting([this](TDBRegistration&) { return fixture_.Groups(); });
  }
  app_test::TTreeFixture fixture_;
};

TEST_F(MainWindowTreeTest, ARegisteredDatabaseConnectsWithItsRoutinesAndDisconnectsWithoutThem) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  // Takes the first place in the manager, so the one registered through the form must turn up at
  // index 1 beside it.
  Register("other", server.port, server.user, server.password);
  QSignalSpy settled(&Window(), &TfrmMain::ConnectSettled);
  {
    RegisterFormFiller fill("Private server", server);
    // Returns only after the wizard and the question that follows have been answered, so the
    // filler's texts can be read straight away.
    Window().Actions().Get("aDBRegister")->trigger();
    EXPECT_EQ(fill.test_note(), "Connection test succeeded!");
    EXPECT_EQ(fill.after_text(), "Do you want to connect to the newly registered database?");
  }
  // The connect may have settled already while the dialogs ran. wait() only notices new signals,
  // so the count is checked first.
  ASSERT_TRUE(settled.count() > 0 || settled.wait(20000));
  TDBRegistrationManager& manager = TDBRegistrationManager::Instance();
  ASSERT_EQ(manager.GetCount(), 2);
  TDBRegistration* registration = manager.GetRegistration(1);
  ASSERT_TRUE(registration->IsConnected());
  EXPECT_EQ(NodeText(registration), "Private server (connected)");
  // Kept in the file for the next start.
  EXPECT_NE(ReadFileBytes(manager.FileName()).find("Private server"), std::string::npos);

  TDatabaseTreeModel& model = *Window().DatabaseTree();
  const QModelIndex node = model.RegistrationIndex(registration);
  // An INOUT parameter such as c is listed under both Input and Output. A procedure without
  // parameters keeps its two empty groups, a function shows its result under Returns, and a
  // trigger has no children.
  EXPECT_EQ(Subtree(model, node),
            "Stored Procedures\n"
            "  p_calc | (IN a INT, OUT b VARCHAR(10), INOUT c DECIMAL(5,2))\n"
            "    Input\n"
            "      a | INT\n"
            "      c | DECIMAL(5,2)\n"
            "    Output\n"
            "      b | VARCHAR(10)\n"
            "      c | DECIMAL(5,2)\n"
            "  p_<b>& | ()\n"
            "    Input\n"
            "    Output\n"
            "Stored Functions\n"
            "  f_twice | (x INT) RETURNS BIGINT\n"
            "    Input\n"
            "      x | INT\n"
            "    Returns\n"
            "      RETURN_VALUE | BIGINT\n"
            "Triggers\n"
            "  orders.trg_ins | BEFORE INSERT\n");
  const QModelIndex procedures = model.index(0, 0, node);
  // The hint shows names as text: markup in a name is escaped, the lines kept.
  EXPECT_EQ(ProcedureHint(*dynamic_cast<IXNR_StoredProcedure*>(
                model.Node(model.index(0, 0, procedures))->object)),
            "p_calc\n\nInput:\n  a: INT\n  c: DECIMAL(5,2)\n\nOutput:\n  b: VARCHAR(10)\n  c: "
            "DECIMAL(5,2)");
  // Qt shows a tooltip as rich text when it looks like markup, so the name p_<b>& has to arrive
  // with its special characters escaped.
  const QString tooltip = model.index(1, 0, procedures).data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tooltip.contains("p_&lt;b&gt;&amp;")) << tooltip.toStdString();
  EXPECT_FALSE(tooltip.contains("<b>"));
  // The welcome page went with the first connect.
  QTest::qWait(20);
  // The accessor must give null once the page is gone, so code that uses the frame has to check
  // for that after a connect.
  EXPECT_EQ(Window().WelcomeFrame(), nullptr);
  EXPECT_EQ(Window().RoutinePages()->tabText(0), "(routine)");

  DoubleClick(registration);
  EXPECT_FALSE(registration->IsConnected());
  EXPECT_EQ(model.rowCount(node), 0);
  EXPECT_EQ(NodeText(registration), "Private server");
}

TEST_F(MainWindowTreeTest, ListsThatFailToLoadLeaveTheRegistrationDisconnected) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  // Replaces the loader from SetUp. The server accepts the connect and only the lists fail, so
  // this tests what happens after a good login.
  SetRoutineGroupLoaderForTesting([](TDBRegistration&) -> std::vector<TRoutineGroup> {
    throw std::runtime_error("Table 'mysql.proc' is marked as crashed");
  });
  TDBRegistration* registration =
      Register("Broken lists", server.port, server.user, server.password);
  ModalAnswerer error(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
  ConnectByDoubleClick(registration);
  QTest::qWait(50);
  // Being logged in without lists counts as a failed connect: the connection is dropped, and the
  // node goes back to its plain name without children.
  EXPECT_FALSE(registration->IsConnected());
  EXPECT_EQ(registration->GetConnection(), nullptr);
  EXPECT_EQ(NodeText(registration), "Broken lists");
  EXPECT_EQ(
      Window().DatabaseTree()->rowCount(Window().DatabaseTree()->RegistrationIndex(registration)),
      0);
  ASSERT_EQ(error.times_shown(), 1);
  // The text of the exception must reach the user, since it is what tells why the lists could not
  // be read.
  EXPECT_TRUE(error.seen().text.contains("marked as crashed")) << error.seen().text.toStdString();
}

TEST_F(MainWindowTreeTest, EnterOnARegistrationConnectsIt) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  TDBRegistration* registration =
      Register("By keyboard", server.port, server.user, server.password);
  QTreeView* tree = Window().DatabaseTreeView();
  tree->setFocus();
  // Both the Enter key and the connect action work on the current node, so it has to be set before
  // either is looked at.
  tree->setCurrentIndex(Window().DatabaseTree()->RegistrationIndex(registration));
  EXPECT_EQ(Window().Actions().Get("aDBConnect")->text(), "Connect to Database");
  // The key press is handed over as the step to run, so that the test goes on only after the
  // connect it starts has settled.
  Settled(registration, [&] { QTest::keyClick(tree, Qt::Key_Return); });
  EXPECT_TRUE(registration->IsConnected());
  // One action serves both directions, and its text must follow the state of the current
  // registration.
  EXPECT_EQ(Window().Actions().Get("aDBConnect")->text(), "Disconnect from Database");
}

// Walks the page's links with Tab until the one whose text is `alias` is selected.
bool FocusLink(QTextBrowser& browser, const QString& alias) {
  browser.setFocus();
  // Tab may go round the links without end, so 20 steps bound the search and a missing link gives
  // false.
  for (int i = 0; i < 20; ++i) {
    QTest::keyClick(&browser, Qt::Key_Tab);
    // The browser selects the link that Tab moves to, so the selected text is the link's visible
    // text.
    if (browser.textCursor().selectedText() == alias) return true;
  }
  return false;
}

TEST_F(MainWindowTreeTest, WelcomeLinksShowAliasesAsTextAndConnectOnlyOnce) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  const QString tricky = "a<b>&\"c";
  // If it went into the page unescaped, this alias would close its own link and open a second
  // register link.
  const QString injecting = "x</a><a href=\"#LOCAL_CMD_DB_REGISTER\">y";
  Register(tricky.toStdString(), server.port, server.user, server.password);
  TDBRegistration* second =
      Register(injecting.toStdString(), server.port, server.user, server.password);
  Window();
  QTest::qWait(50);  // the page loads once the window is up
  ASSERT_NE(Window().WelcomeFrame(), nullptr);
  QTextBrowser& browser = *Window().WelcomeFrame()->Browser();
  // An alias appears here letter for letter only if the page escaped it; otherwise its tags would
  // vanish from the plain text.
  const QString text = browser.toPlainText();
  EXPECT_TRUE(text.contains(tricky)) << text.toStdString();
  EXPECT_TRUE(text.contains(injecting)) << text.toStdString();
  // Exactly one link per registration, and the page's own register link once.
  QStringList links;
  // Goes through the pieces of text the document was split into. One link can consist of several
  // pieces with the same target, so a target equal to the last one noted is not counted again.
  for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) {
        const QString href = it.fragment().charFormat().anchorHref();
        if (links.isEmpty() || links.last() != href) links << href;
      }
  EXPECT_EQ(links.filter("LOCAL_CMD_CONNECT_DB").size(), 2) << links.join(' ').toStdString();
  // The injected alias would make this 2.
  EXPECT_EQ(links.filter("LOCAL_CMD_DB_REGISTER").size(), 1) << links.join(' ').toStdString();

  // Picks the second registration, so that a link leading to the wrong one, such as the first,
  // would be noticed.
  ASSERT_TRUE(FocusLink(browser, injecting));
  QSignalSpy settled(&Window(), &TfrmMain::ConnectSettled);
  QTest::keyClick(&browser, Qt::Key_Return);
  ASSERT_TRUE(settled.wait(20000));
  EXPECT_TRUE(second->IsConnected());
  EXPECT_FALSE(TDBRegistrationManager::Instance().GetRegistration(0)->IsConnected());
  // The page is gone after a connect; the link's command again must not disconnect.
  Window().ConnectRegistrationById(QString::fromStdString(second->GetIDAsString()));
  QTest::qWait(50);
  EXPECT_TRUE(second->IsConnected());
  // An ID that no registration has must be tolerated; the test only asks that the call returns.
  Window().ConnectRegistrationById("{no-such-id}");
}

// A signature wider than the panel scrolls sideways into view; a wide panel has no scroll bar.
TEST_F(MainWindowTreeTest, LongSignaturesScrollSideways) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  TDBRegistration* registration = Register("Demo", server.port, server.user, server.password);
  ConnectByDoubleClick(registration);
  ASSERT_TRUE(registration->IsConnected());
  QTreeView* tree = Window().DatabaseTreeView();
  // Rows in collapsed branches do not count towards the width, so the long signatures must be
  // opened before anything is measured.
  tree->expandRecursively(Window().DatabaseTree()->RegistrationIndex(registration));
  // QTreeView makes this method protected while its base class keeps it public. The cast gets past
  // that, and being virtual it still runs the tree's own version.
  auto widest = [tree] { return static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0); };
  Window().resizeDocks({Window().DatabasesPanel()}, {200}, Qt::Horizontal);
  // The new size takes effect while events are handled, so measuring earlier could see the old
  // layout.
  QCoreApplication::processEvents();
  ASSERT_GT(widest(), tree->viewport()->width()) << "the signatures fit: nothing to show";
  EXPECT_GE(tree->columnWidth(0), widest());
  EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0);

  // The window is widened first, since the dock cannot grow to its new width without room for it.
  Window().resize(1500, Window().height());
  Window().resizeDocks({Window().DatabasesPanel()}, {widest() + 100}, Qt::Horizontal);
  QCoreApplication::processEvents();
  ASSERT_GT(tree->viewport()->width(), widest());
  // The column takes the larger of two widths: the widest row in the narrow panel above, the panel
  // itself here.
  EXPECT_EQ(tree->columnWidth(0), tree->viewport()->width()) << "a row is as wide as the panel";
  EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0);
}

// Also the developers' picture: with QUELMO_SCREENSHOT set (run it under xvfb-run with
// QT_QPA_PLATFORM=xcb) the window is saved there, the hint painted in where it shows.
TEST_F(MainWindowTreeTest, AProceduresHintShowsOverTheExpandedTree) {
  QUELMO_REQUIRE_TEST_SERVER(server);
  TDBRegistration* registration = Register("Demo", server.port, server.user, server.password);
  // A fixed size keeps the saved picture's dimensions the same from run to run.
  Window().resize(1100, 760);
  ConnectByDoubleClick(registration);
  ASSERT_TRUE(registration->IsConnected());
  QTreeView* tree = Window().DatabaseTreeView();
  const QModelIndex node = Window().DatabaseTree()->RegistrationIndex(registration);
  tree->expandRecursively(node);
  // Row 0 under the registration is the group of procedures, and row 0 in that group is p_calc,
  // which has parameters to show in its hint.
  const QModelIndex procedure =
      Window().DatabaseTree()->index(0, 0, Window().DatabaseTree()->index(0, 0, node));
  const QImage picture = GrabWithHint(procedure);
  // Read after the grab, which is what brings the hint up.
  EXPECT_TRUE(QToolTip::text().contains("Output:")) << QToolTip::text().toStdString();
  // Without the variable getenv gives null and no file is written, so an ordinary run checks only
  // the hint.
  if (const char* file = std::getenv("QUELMO_SCREENSHOT")) {
    EXPECT_TRUE(picture.save(file));
  }
  // The tooltip belongs to the whole application, not to this window, so it is hidden before the
  // next test.
  QToolTip::hideText();
}

}  // namespace
}  // namespace quelmo
