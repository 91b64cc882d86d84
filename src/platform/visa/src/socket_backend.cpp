// Raw TCP socket sessions (TCPIP::host::port::SOCKET). A read ends at the
// termination character only when VI_ATTR_TERMCHAR_EN is set, as VISA defines it
// for sockets; bytes after it stay for the next read. After a failed call (read,
// write, status-byte query) the connection is made anew before the next command.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "backends.h"
#include "deadline.h"
#include "net_connect.h"

namespace visa::detail {

namespace {

class SocketBackend final : public Backend {
 public:
  SocketBackend(Fd fd, const sockaddr_in& addr, std::uint16_t port, ViUInt32 connectMs)
      : fd_(std::move(fd)), addr_(addr), port_(port), connectMs_(connectMs) {}

  ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written,
                 const IoSettings& io) override {
    written = 0;
    if (lost_) return VI_ERROR_CONN_LOST;
    while (written < count) {
      const ssize_t n = ::send(fd_.get(), buf + written, count - written, MSG_NOSIGNAL);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int w = waitFd(fd_.get(), POLLOUT, io.timeoutMs);
        if (w == 0) return VI_ERROR_TMO;
        if (w < 0) return lose();
        continue;
      }
      return lose();
    }
    return VI_SUCCESS;
  }

  ViStatus read(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings& io) override {
    got = 0;
    const Deadline deadline(io.timeoutMs);
    for (;;) {
      // Serve what is buffered first.
      while (got < count && !pending_.empty()) {
        const std::size_t n = std::min(count - got, pending_.size());
        const void* term = io.termCharEnabled ? std::memchr(pending_.data(), io.termChar, n) : nullptr;
        const std::size_t take =
            term ? static_cast<std::size_t>(static_cast<const char*>(term) - pending_.data()) + 1 : n;
        std::memcpy(buf + got, pending_.data(), take);
        pending_.erase(0, take);
        got += take;
        if (term) return VI_SUCCESS_TERM_CHAR;
      }
      if (got == count) return VI_SUCCESS_MAX_CNT;
      if (lost_) return got ? VI_SUCCESS : VI_ERROR_CONN_LOST;
      // A peer that keeps sending without an end is cut at the time-out too.
      if (deadline.expired()) return VI_ERROR_TMO;
      const int w = waitFd(fd_.get(), POLLIN, deadline.leftMs());
      if (w == 0) return VI_ERROR_TMO;
      char chunk[4096];
      const ssize_t n = w < 0 ? -1 : ::recv(fd_.get(), chunk, sizeof chunk, 0);
      if (n > 0) {
        pending_.append(chunk, static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        continue;
      } else {
        lost_ = true;  // the peer closed the connection or it broke
      }
    }
  }

  ViStatus readStb(ViUInt16& stb, const IoSettings& io) override {
    return readStbByQuery(*this, stb, io);
  }

  // What a failed call left may still be on its way: the rest of a reply, a reply
  // that comes after its time-out however late, or the reply to a command the
  // instrument took after the write gave up. On the connection
  // nothing tells it from the next reply, so the connection is closed and made
  // anew, as a device clear empties the instrument's output on VXI-11.
  ViStatus discardInput(const IoSettings&) override {
    if (lost_) return VI_ERROR_CONN_LOST;
    pending_.clear();
    fd_.reset();
    if (connectTcp(addr_, port_, connectMs_, fd_) != VI_SUCCESS) return lose();
    return VI_SUCCESS;
  }

  ViStatus clear(const IoSettings&) override {
    if (lost_) return VI_ERROR_CONN_LOST;
    pending_.clear();
    return VI_SUCCESS;
  }

  ViStatus gpibControlRen(ViUInt16, const IoSettings&) override { return VI_ERROR_NSUP_OPER; }

 private:
  ViStatus lose() {
    lost_ = true;
    return VI_ERROR_CONN_LOST;
  }

  Fd fd_;
  sockaddr_in addr_;
  std::uint16_t port_;
  ViUInt32 connectMs_;
  std::string pending_;
  bool lost_ = false;
};

}  // namespace

ViStatus openSocket(const Resource& r, ViUInt32 connectMs, std::unique_ptr<Backend>& out) {
  sockaddr_in addr{};
  if (!resolveHost(r.host, addr)) return VI_ERROR_RSRC_NFOUND;
  Fd fd;
  const ViStatus st = connectTcp(addr, static_cast<std::uint16_t>(r.port), connectMs, fd);
  if (st != VI_SUCCESS) return st;
  out = std::make_unique<SocketBackend>(std::move(fd), addr, static_cast<std::uint16_t>(r.port), connectMs);
  return VI_SUCCESS;
}

}  // namespace visa::detail
