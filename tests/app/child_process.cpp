/*
 * Spawns a program with its three standard streams on pipes and talks to it through the parent's
 * ends. A caller either trades text piecemeal with Write and ReadAvailable, or hands everything to
 * RunToEnd, which feeds and drains in one poll loop and then reaps the program. Descriptors and
 * the process id go back to -1 once released, so the destructor can repeat the closing and reaping
 * after RunToEnd.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

extern char** environ;

namespace quelmo::app_test {
namespace {

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Appends what can be read now; false at the end of the stream.
bool ReadInto(int fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, std::size_t(got));
      continue;
    }
    return got < 0;  // EAGAIN: more may come; 0: the end
  }
}

}  // namespace

TChildProcess::TChildProcess(const std::vector<std::string>& command) {
  // A program that ends early must not end the test with SIGPIPE (QProcess ignores it too).
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies at 0, 1 and 2 lose close-on-exec while the original pipe ends keep it, so the
  // program holds no stray write end that would hide the end of its own input.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> argv;
  for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the program's ends, or its reads would never see the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
  // ReadInto reads until nothing is left, which on a blocking pipe would stall while the program
  // is quiet.
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

TChildProcess::~TChildProcess() {
  CloseInput();
  Reap(10000);
  CloseFd(out_);
  CloseFd(err_);
}

void TChildProcess::Write(std::string_view text) {
  while (in_ >= 0 && !text.empty()) {
    const ssize_t put = write(in_, text.data(), text.size());
    if (put <= 0) return;
    text.remove_prefix(std::size_t(put));
  }
}

std::string TChildProcess::ReadAvailable(int timeout_ms) {
  std::string text;
  pollfd wait{out_, POLLIN, 0};
  if (poll(&wait, 1, timeout_ms) > 0) ReadInto(out_, text);
  return text;
}

TChildProcess::TOutput TChildProcess::RunToEnd(std::string_view input, int timeout_ms) {
  TOutput output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // A write now takes only what fits, so 100 KB goes out in several rounds with reads in between.
  fcntl(in_, F_SETFL, O_NONBLOCK);
  bool out_open = true;
  bool err_open = true;
  // The input is fed while the outputs drain, so neither side waits on a full pipe.
  while (out_open || err_open) {
    if (input.empty()) CloseInput();
    // A negative descriptor is skipped by poll: an ended stream is not watched again.
    pollfd fds[3] = {
        {out_open ? out_ : -1, POLLIN, 0}, {err_open ? err_ : -1, POLLIN, 0}, {in_, POLLOUT, 0}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(fds, 3, int(left.count())) <= 0) {
      output.TimedOut = true;
      break;
    }
    if (fds[0].revents != 0) out_open = ReadInto(out_, output.Out);
    if (fds[1].revents != 0) err_open = ReadInto(err_, output.Err);
    if (in_ >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t put = write(in_, input.data(), input.size());
      if (put > 0)
        input.remove_prefix(std::size_t(put));
      else
        input = {};
    }
  }
  CloseInput();
  // After a timeout a program still running is killed at once; otherwise it gets up to
  // `timeout_ms` more to exit.
  Reap(output.TimedOut ? 0 : timeout_ms);
  return output;
}

void TChildProcess::CloseInput() {
  CloseFd(in_);
}

void TChildProcess::Reap(int timeout_ms) {
  if (pid_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // Collects the killed program, so no zombie stays.
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

}  // namespace quelmo::app_test
