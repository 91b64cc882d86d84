/*
 * Opens IPv4 TCP connections within a time-out and waits on descriptors with poll. Fd owns each
 * descriptor, so every early return closes it. resolveHost fills the address. connectTcp starts a
 * non-blocking connect, bounds the wait for it with waitFd, and on success moves the socket into
 * the caller's Fd.
 */
#include "net_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys/clock.h"

namespace visa::detail {

Fd::~Fd() { reset(); }

Fd& Fd::operator=(Fd&& o) noexcept {
  // The self-move guard matters because reset closes the current descriptor before it takes the
  // one released from o.
  if (this != &o) reset(o.release());
  return *this;
}

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool resolveHost(const std::string& host, sockaddr_in& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  // A dotted address is taken as it is, with no lookup.
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  addr.sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
  ::freeaddrinfo(res);
  return true;
}

int waitFd(int fd, short events, ViUInt32 timeoutMs) {
  const bool infinite = timeoutMs == VI_TMO_INFINITE;
  // The deadline is fixed once, so a retry after EINTR waits only for the time that is left.
  const std::int64_t deadline = tq::monoMs() + (infinite ? 0 : timeoutMs);
  for (;;) {
    int wait = -1;
    if (!infinite) {
      const std::int64_t left = deadline - tq::monoMs();
      // The wait is capped at 2^30 ms so it fits the int that poll takes. A deadline already
      // passed gives 0, which makes poll check once without blocking.
      wait = left > 0 ? static_cast<int>(std::min<std::int64_t>(left, 1 << 30)) : 0;
    }
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, wait);
    // An error flag counts only when none of the requested events came with it. POLLHUP alone
    // therefore returns 1, and the caller finds the problem on its next read or write.
    if (n > 0) return (p.revents & (POLLERR | POLLNVAL)) && !(p.revents & events) ? -1 : 1;
    if (n == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

ViStatus connectTcp(const sockaddr_in& addrIn, std::uint16_t port, ViUInt32 timeoutMs, Fd& out) {
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return VI_ERROR_SYSTEM_ERROR;
  sockaddr_in addr = addrIn;
  addr.sin_port = htons(port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) return VI_ERROR_RSRC_NFOUND;
    // A non-blocking connect ends when the socket turns writable. SO_ERROR then tells whether it
    // succeeded.
    if (waitFd(fd.get(), POLLOUT, timeoutMs) != 1) return VI_ERROR_RSRC_NFOUND;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
      return VI_ERROR_RSRC_NFOUND;
  }
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  out = std::move(fd);
  return VI_SUCCESS;
}

}  // namespace visa::detail
