/*
 * Forwards bytes between clients and a loopback server on one background thread. The thread polls
 * the listener and both ends of each link, pairs a new client with its own server connection, and
 * drops a link when either end fails or closes. Other threads steer it only through the atomic
 * flags.
 */
#include "freezable_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace quelmo::test {

namespace {

sockaddr_in Loopback(unsigned port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

}  // namespace

TFreezableProxy::TFreezableProxy(unsigned server_port) : server_port_(server_port) {
  // Close-on-exec: the test's client processes must not keep a connection open.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener_, 8) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    ADD_FAILURE() << "no loopback listener";
  port_ = ntohs(address.sin_port);
  // Started last, because the loop uses listener_ from its first pass.
  thread_ = std::thread([this] { Loop(); });
}

TFreezableProxy::~TFreezableProxy() {
  // The flag must be set before the join, and the join must come before the closing, since the
  // loop still uses these descriptors.
  stop_ = true;
  thread_.join();
  for (const auto& [client, server] : links_) {
    close(client);
    close(server);
  }
  close(listener_);
}

void TFreezableProxy::Loop() {
  while (!stop_) {
    if (frozen_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // Slot 0 is the listener; link i has its client at 1 + 2i and its server at 2 + 2i, so link 1
    // uses slots 3 and 4.
    std::vector<pollfd> watched{{listener_, POLLIN, 0}};
    for (const auto& [client, server] : links_) {
      watched.push_back({client, POLLIN, 0});
      watched.push_back({server, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), 10) <= 0) continue;
    // Counted before Accept, which may append a link that has no slot in watched.
    const std::size_t watched_links = links_.size();
    if (watched[0].revents != 0) Accept();
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (std::size_t i = watched_links; i-- > 0;) {
      const auto [client, server] = links_[i];
      const bool open = (watched[1 + 2 * i].revents == 0 || Pass(client, server)) &&
                        (watched[2 + 2 * i].revents == 0 || Pass(server, client));
      if (open) continue;
      close(client);
      close(server);
      links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void TFreezableProxy::Accept() {
  const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(server_port_);
  if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(client);
    close(server);
    return;
  }
  links_.emplace_back(client, server);
}

bool TFreezableProxy::Pass(int from, int to) {
  char buffer[65536];
  const ssize_t got = read(from, buffer, sizeof buffer);
  if (got <= 0) return false;
  // send may take fewer bytes than offered, so the rest is retried. MSG_NOSIGNAL turns a closed
  // peer into an error instead of a SIGPIPE that would end the test process.
  for (ssize_t sent = 0; sent < got;) {
    const ssize_t wrote =
        send(to, buffer + sent, static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    sent += wrote;
  }
  return true;
}

}  // namespace quelmo::test
