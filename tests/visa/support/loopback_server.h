// A tiny TCP server on 127.0.0.1 for socket-session tests and the benchmark: it answers each line
// received by a scripted action.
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

// Serves one connection at a time on a single thread: the next connection is accepted only after
// the current one ends.
class LoopbackServer {
 public:
  // handler(line without LF, fd): writes whatever it wants to fd; returns false
  // to close the connection.
  using Handler = std::function<bool(const std::string&, int)>;

  // Binds port 0 on the loopback address so the system picks a free port, which getsockname reads
  // back into port_ before the thread starts.
  explicit LoopbackServer(Handler h) : handler_(std::move(h)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  // Setting stop_ ends run() and serve() within one 20 ms poll period, so join returns without the
  // client having to close.
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  unsigned port() const { return port_; }
  std::string resource() const { return "TCPIP::127.0.0.1::" + std::to_string(port_) + "::SOCKET"; }

 private:
  void run() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      serve(fd);
      ::close(fd);
    }
  }
  void serve(int fd) {
    std::string buf;
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char c[512];
      const ssize_t n = ::read(fd, c, sizeof c);
      if (n <= 0) return;
      buf.append(c, static_cast<std::size_t>(n));
      // Bytes stay buffered across reads until a line feed arrives, so a line split over several
      // reads reaches the handler whole, and several lines from one read are handled in order.
      for (auto pos = buf.find('\n'); pos != std::string::npos; pos = buf.find('\n')) {
        const std::string line = buf.substr(0, pos);
        buf.erase(0, pos + 1);
        if (!handler_(line, fd)) return;
      }
    }
  }

  Handler handler_;
  int listen_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Retries partial sends and stops silently on an error or a closed peer; MSG_NOSIGNAL keeps a
// closed peer from raising SIGPIPE.
inline void sendAll(int fd, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<std::size_t>(n);
  }
}
