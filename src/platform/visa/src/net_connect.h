// TCP connection set-up with a bounded time-out, and waiting on a socket.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "visa/visa.h"

namespace visa::detail {

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept;
  int get() const { return fd_; }
  int release() {
    const int f = fd_;
    fd_ = -1;
    return f;
  }
  void reset(int fd = -1);
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Resolves host (IPv4 name or address) into addr; false when it cannot.
bool resolveHost(const std::string& host, sockaddr_in& addr);

// Connects a TCP socket to addr:port within timeoutMs, with TCP_NODELAY on.
// The socket is left non-blocking. VI_ERROR_RSRC_NFOUND when nobody answers.
ViStatus connectTcp(const sockaddr_in& addr, std::uint16_t port, ViUInt32 timeoutMs, Fd& out);

// Waits until fd is readable (events POLLIN) or writable (POLLOUT). Returns 1 when
// ready, 0 at the time-out, -1 on error. VI_TMO_INFINITE waits without limit.
int waitFd(int fd, short events, ViUInt32 timeoutMs);

}  // namespace visa::detail
