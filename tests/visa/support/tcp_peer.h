// A TCP peer on 127.0.0.1 for the VISA layer's socket tests: each connection is
// served on its own thread by the given function, so that a new connection is
// answered while an old one is still busy.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tqtest {

class TcpPeer {
 public:
  // serve(fd, stop) answers one connection until it ends or stop is set.
  using Serve = std::function<void(int fd, const std::atomic<bool>& stop)>;

  // receiveBuffer: the size of each connection's receive buffer (0: the
  // system's), small to make a long write wait for a peer that does not read.
  explicit TcpPeer(Serve serve, int receiveBuffer = 0) : serve_(std::move(serve)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
      ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  ~TcpPeer() {
    stop_ = true;
    acceptor_.join();
    for (std::thread& t : conns_) t.join();
    for (const int fd : fds_) ::close(fd);
    ::close(listen_);
  }
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  std::string resource() const { return "TCPIP::127.0.0.1::" + std::to_string(port_) + "::SOCKET"; }
  int connections() const { return connections_; }

 private:
  void acceptLoop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ++connections_;
      fds_.push_back(fd);
      conns_.emplace_back([this, fd] { serve_(fd, stop_); });
    }
  }

  Serve serve_;
  int listen_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::vector<std::thread> conns_;
  std::vector<int> fds_;
};

}  // namespace tqtest
