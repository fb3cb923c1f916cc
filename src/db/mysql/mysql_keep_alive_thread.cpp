#include "db/mysql/mysql_keep_alive_thread.h"

#include "db/mysql/mysql_client.h"

namespace quelmo::mysql {

namespace {

std::atomic<long long> interval_for_testing{0};
std::atomic<long long> ping_limit_for_testing{0};

std::chrono::milliseconds OrDefault(long long testing, std::chrono::milliseconds value) {
  return testing != 0 ? std::chrono::milliseconds(testing) : value;
}

}  // namespace

void TMySQLKeepAliveThread::SetIntervalForTesting(std::chrono::milliseconds interval) {
  interval_for_testing = interval.count();
}

void TMySQLKeepAliveThread::SetPingLimitForTesting(std::chrono::milliseconds limit) {
  ping_limit_for_testing = limit.count();
}

TMySQLKeepAliveThread::TMySQLKeepAliveThread(TMySQLClient& client,
                                             std::function<bool()> execution_active,
                                             std::function<void(const std::string&)> lost,
                                             TTakeTurn take_turn)
    : client_(client),
      execution_active_(std::move(execution_active)),
      lost_(std::move(lost)),
      take_turn_(std::move(take_turn)),
      interval_(OrDefault(interval_for_testing, kDefaultInterval)),
      ping_limit_(OrDefault(ping_limit_for_testing, kDefaultPingLimit)),
      last_check_(std::chrono::steady_clock::now()) {}

TMySQLKeepAliveThread::~TMySQLKeepAliveThread() {
  Terminate();
}

void TMySQLKeepAliveThread::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void TMySQLKeepAliveThread::Terminate() {
  {
    std::lock_guard lock(mutex_);
    terminated_ = true;
    // The connection is closed next: a ping must not hold that on a server that stopped
    // answering.
    if (pinging_) client_.AbortConnection();
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TMySQLKeepAliveThread::Run() {
  std::unique_lock lock(mutex_);
  while (!terminated_) {
    wake_.wait_for(lock, kWakeInterval, [this] { return terminated_; });
    if (terminated_) break;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_check_ <= interval_) continue;
    last_check_ = now;
    pinging_ = true;
    lock.unlock();
    std::optional<std::string> lost;
    if (!take_turn_)
      lost = PingIfIdle();
    else if (!take_turn_([&] { lost = PingIfIdle(); }))
      ++skips_;  // the connection's worker has a job

    lock.lock();
    pinging_ = false;
    if (!lost) continue;
    // A connection cut off by Terminate is being closed: nobody needs to hear of it.
    if (!terminated_ && lost_) {
      lock.unlock();
      lost_(*lost);
      lock.lock();
    }
    break;
  }
}

std::optional<std::string> TMySQLKeepAliveThread::PingIfIdle() {
  std::unique_lock lock(client_.Mutex(), std::try_to_lock);
  // Asked under the mutex: a run that starts now sends its first statement after the ping.
  if (!lock.owns_lock() || !client_.IsOpen() || client_.IsLost() ||
      (execution_active_ && execution_active_())) {
    ++skips_;
    return std::nullopt;
  }
  try {
    client_.Ping(ping_limit_);
    ++pings_;
  } catch (const EMyError& error) {
    ++skips_;
    if (error.IsConnectionLost()) return std::string(error.what());
  } catch (...) {
    // Any other failure changes nothing: the next statement reports it.
    ++skips_;
  }
  return std::nullopt;
}

}  // namespace quelmo::mysql
