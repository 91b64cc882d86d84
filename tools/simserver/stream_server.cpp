// Byte-stream transports of tqsimd: raw TCP sockets and pseudo-terminals. A message
// ends at a line feed, or when 50 ms pass with a partial message and nothing more
// (commands sent without a line feed). Replies are sent as soon as they are due.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "listeners.h"
#include "rpc.h"

namespace simserver {

namespace {

constexpr int kIdleFlushMs = 50;

// Writes bytes to a stream that may be a socket or a pty master.
bool writeStream(Server& s, int fd, std::string_view data, bool isSocket) {
  if (isSocket) return sendAll(fd, data, &s.stopFlag());
  while (!data.empty()) {
    if (s.stopping()) return false;
    ssize_t r = ::write(fd, data.data(), data.size());
    if (r > 0) {
      data.remove_prefix(static_cast<std::size_t>(r));
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    return false;
  }
  return true;
}

// Hands one message to the instrument and sends what it answers; false when the
// connection must go.
bool handle(Server& s, int fd, sim::Channel& ch, ReplyLog& replies, const std::string& msg, bool isSocket) {
  replies.flush(s, ch.address());
  sim::IoResult r;
  {
    std::lock_guard lk(s.benchMutex());
    r = ch.write(msg, true);
  }
  s.log(ch.address(), "W", msg);
  if (r == sim::IoResult::ConnLost) {
    s.log(ch.address(), "DROP");
    return false;
  }
  char buf[4096];
  for (;;) {
    sim::Channel::ReadOut ro;
    {
      std::lock_guard lk(s.benchMutex());
      r = ch.read(buf, sizeof buf, -1, 0xFFFFFFFFu, ro);
    }
    if (r == sim::IoResult::Timeout) return true;
    if (r != sim::IoResult::Ok) {
      s.log(ch.address(), "DROP");
      return false;
    }
    if (ro.delayMs > 0 && !s.waitMs(static_cast<std::uint32_t>(ro.delayMs))) return false;
    std::string_view out(buf, ro.got);
    replies.piece(s, ch.address(), out, ro.end || ro.termChar);
    if (!writeStream(s, fd, out, isSocket)) return false;
  }
}

void serveStreamWith(Server& s, int fd, sim::Channel& ch, ReplyLog& replies, bool isSocket) {
  std::string pending;
  char buf[4096];
  while (!s.stopping()) {
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, pending.empty() ? 100 : kIdleFlushMs);
    if (n == 0) {
      if (!pending.empty()) {
        std::string msg;
        msg.swap(pending);
        if (!handle(s, fd, ch, replies, msg, isSocket)) return;
      }
      continue;
    }
    if (n < 0) continue;
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r == 0 && isSocket) return;
    if (r <= 0) {
      if (r < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (isSocket) return;
      s.waitMs(100);  // pty without a reader: wait for the next one
      continue;
    }
    pending.append(buf, static_cast<std::size_t>(r));
    for (std::size_t lf; (lf = pending.find('\n')) != std::string::npos;) {
      std::string msg = pending.substr(0, lf + 1);
      pending.erase(0, lf + 1);
      if (!handle(s, fd, ch, replies, msg, isSocket)) return;
    }
  }
}

void serveStream(Server& s, int fd, sim::Channel& ch, bool isSocket) {
  ReplyLog replies;
  serveStreamWith(s, fd, ch, replies, isSocket);
  replies.flush(s, ch.address());
}

}  // namespace

void serveSocket(Server& s, int fd, const std::string& key) {
  std::unique_ptr<sim::Channel> ch;
  sim::IoResult r;
  {
    std::lock_guard lk(s.benchMutex());
    r = sim::Channel::open(s.bench(), s.faults(), key, ch);
  }
  if (r != sim::IoResult::Ok) {
    s.log(key, "REFUSED");
    linger lg{1, 0};  // reset rather than close gracefully
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    return;
  }
  s.log(key, "CONNECT");
  serveStream(s, fd, *ch, true);
  s.log(key, "DISCONNECT");
  std::lock_guard lk(s.benchMutex());
  ch.reset();
}

void servePty(Server& s, int master, int slave, std::string key) {
  std::unique_ptr<sim::Channel> ch;
  {
    std::lock_guard lk(s.benchMutex());
    sim::Channel::open(s.bench(), s.faults(), key, ch);
  }
  if (ch) serveStream(s, master, *ch, false);
  if (!s.stopping()) s.log(key, "CLOSED");
  std::lock_guard lk(s.benchMutex());
  ch.reset();
  ::close(master);
  ::close(slave);
}

}  // namespace simserver
