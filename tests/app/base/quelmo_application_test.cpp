// The application's last resort: an error that leaves an event handler is written to stderr and
// told in a box (its text; "Not enough memory ..." for a shortage), and the program goes on.
#include "app/base/quelmo_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QObject>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "modal_answerer.h"

namespace quelmo::app_test {
namespace {

// Runs `on_event` for each event posted to it.
class TEventTarget : public QObject {
 public:
  std::function<void()> on_event;
  int events = 0;

 protected:
  void customEvent(QEvent*) override {
    ++events;
    if (on_event) on_event();
  }
};

// Posts an event to `target` and lets the event loop run until `done` (bounded far above need).
void PostAndWait(TEventTarget& target, const std::function<bool()>& done) {
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  const QDeadlineTimer deadline(10000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class QuelmoApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = dynamic_cast<TQuelmoApplication*>(QCoreApplication::instance());
    ASSERT_NE(app_, nullptr);
    kept_ = app_->ShowError;
  }
  void TearDown() override {
    if (app_ != nullptr) app_->ShowError = kept_;
  }

  TQuelmoApplication* app_ = nullptr;
  std::function<void(const QString&)> kept_;
};

TEST_F(QuelmoApplicationTest, AnErrorLeavingAnEventHandlerIsToldAndTheProgramGoesOn) {
  struct Case {
    std::function<void()> raise;
    const char* told;
  };
  const Case cases[] = {
      {[] { throw std::bad_alloc(); }, "Not enough memory to finish the action."},
      {[] { std::string().reserve(std::string().max_size() + 1); },
       "Not enough memory to finish the action."},
      {[] { throw std::runtime_error("The disk is on fire."); }, "The disk is on fire."},
      {[] { throw 42; }, "An unknown error ended the action."},
  };
  QStringList shown;
  app_->ShowError = [&](const QString& text) { shown << text; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    shown.clear();
    TEventTarget target;
    target.on_event = c.raise;
    testing::internal::CaptureStderr();
    PostAndWait(target, [&] { return !shown.isEmpty(); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, QStringList{QString::fromLatin1(c.told)});
    EXPECT_NE(err.find(c.told), std::string::npos) << err;

    target.on_event = nullptr;
    PostAndWait(target, [&] { return target.events == 2; });
    EXPECT_EQ(target.events, 2) << "the next event is delivered";
  }
}

// Without a test's answer the user sees the error in a message box.
TEST_F(QuelmoApplicationTest, TheErrorIsShownInAMessageBox) {
  TEventTarget target;
  target.on_event = [] { throw std::bad_alloc(); };
  ModalAnswerer box(ModalAnswerer::Action::kClick, QMessageBox::Ok, false);
  testing::internal::CaptureStderr();
  PostAndWait(target, [&] { return box.times_shown() == 1; });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(box.times_shown(), 1);
  EXPECT_EQ(box.seen().text, "Not enough memory to finish the action.");
}

}  // namespace
}  // namespace quelmo::app_test
