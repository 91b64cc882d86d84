// Serial-line sessions (ASRLn::INSTR) through termios. ASRLn is /dev/ttyS(n-1)
// unless TQVISA_ASRL<n> names another device (a USB-serial adapter, or a
// pseudo-terminal in tests).
//
// Nothing on the line tells one reply from the next, so bytes that belong to no
// command of this session are dropped: what waits on the line when it is opened
// and before every command is written (nothing that came before a command can be
// its reply), and after a failure whatever comes until the line has been quiet for
// the settle time. A reply that comes after its time-out is thus never taken,
// unless it comes after the next command was written and before that command's
// own reply; the settle wait before that command keeps this from a reply up to
// the settle time late.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends.h"
#include "deadline.h"
#include "net_connect.h"
#include "sys/clock.h"

namespace visa::detail {

namespace {

// The settle time: how long the line must have been quiet after a failure before
// the next command. It is the session's time-out (a reply as late again as the
// time-out it missed), within these bounds: at least longer than a character
// takes even at 50 baud, and at most 1 s, since a late reply that comes while the
// line stands idle is dropped whenever it comes; the wait only has to let a reply
// in progress end and give an instrument that answers in order the time to send
// its late reply before the next command.
constexpr ViUInt32 kMinSettleMs = 250;
constexpr ViUInt32 kMaxSettleMs = 1000;
// A line that has not been quiet for one settle time within two is not ending one
// reply but sends of its own accord; waiting longer would not make it quiet, so
// the command then goes anyway, after the input was flushed.
constexpr std::int64_t kSettleTimesAtMost = 2;
// Most bytes dropped before one command: a line that sends without end cannot
// hold the command back.
constexpr std::size_t kMaxDropBeforeCommand = 1u << 20;

struct Baud {
  ViUInt32 rate;
  speed_t code;
};

constexpr Baud kBauds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

class SerialBackend final : public Backend {
 public:
  explicit SerialBackend(Fd fd) : fd_(std::move(fd)) {}

  // Puts the line into raw mode with the VISA defaults (9600 8N1, no handshake).
  ViStatus init() {
    termios t{};
    if (::tcgetattr(fd_.get(), &t) != 0) return VI_ERROR_RSRC_NFOUND;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_.get(), TCSANOW, &t) != 0) return VI_ERROR_RSRC_NFOUND;
    // A reply left by an earlier session, or what a device sent before anyone
    // asked, is no reply to this session's commands.
    ::tcflush(fd_.get(), TCIFLUSH);
    return apply();
  }

  ViStatus setAttribute(ViAttr attr, ViAttrState v) override {
    const Line before = line_;
    const ViStatus st = setLine(attr, v);
    if (st < VI_SUCCESS) line_ = before;
    return st;
  }

  ViStatus setLine(ViAttr attr, ViAttrState v) {
    switch (attr) {
      case VI_ATTR_ASRL_BAUD: line_.baud = static_cast<ViUInt32>(v); break;
      case VI_ATTR_ASRL_DATA_BITS: line_.dataBits = static_cast<ViUInt16>(v); break;
      case VI_ATTR_ASRL_PARITY: line_.parity = static_cast<ViUInt16>(v); break;
      case VI_ATTR_ASRL_STOP_BITS: line_.stopBits = static_cast<ViUInt16>(v); break;
      case VI_ATTR_ASRL_FLOW_CNTRL: line_.flow = static_cast<ViUInt16>(v); break;
      case VI_ATTR_ASRL_XON_CHAR: line_.xon = static_cast<ViUInt8>(v); break;
      case VI_ATTR_ASRL_XOFF_CHAR: line_.xoff = static_cast<ViUInt8>(v); break;
      case VI_ATTR_ASRL_END_IN: line_.endIn = static_cast<ViUInt16>(v); return VI_SUCCESS;
      case VI_ATTR_ASRL_END_OUT: line_.endOut = static_cast<ViUInt16>(v); return VI_SUCCESS;
      default: return VI_ERROR_NSUP_ATTR;
    }
    return apply();
  }

  ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written,
                 const IoSettings& io) override {
    dropWaiting();
    const ViStatus st = writeLine(buf, count, written, io);
    quietSinceMs_ = tq::monoMs();  // what comes from now on comes after the command
    return st;
  }

  ViStatus writeLine(const ViByte* buf, std::size_t count, std::size_t& written,
                     const IoSettings& io) {
    written = 0;
    std::string bytes(reinterpret_cast<const char*>(buf), count);
    if (line_.endOut == VI_ASRL_END_TERMCHAR && io.sendEnd) bytes.push_back(static_cast<char>(io.termChar));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int w = waitFd(fd_.get(), POLLOUT, io.timeoutMs);
        if (w == 0) return VI_ERROR_TMO;
        if (w > 0) continue;
      }
      return VI_ERROR_CONN_LOST;
    }
    written = std::min(done, count);
    if (line_.endOut == VI_ASRL_END_BREAK && io.sendEnd) ::tcsendbreak(fd_.get(), 0);
    return VI_SUCCESS;
  }

  ViStatus read(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings& io) override {
    const ViStatus st = readLine(buf, count, got, io);
    quietSinceMs_ = tq::monoMs();  // what came before now was taken or still waits
    return st;
  }

  ViStatus readLine(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings& io) {
    got = 0;
    const bool endAtTerm = line_.endIn == VI_ASRL_END_TERMCHAR && !io.suppressEnd;
    const Deadline deadline(io.timeoutMs);
    while (got < count) {
      // A line that keeps sending without an end is cut at the time-out too.
      if (deadline.expired()) return VI_ERROR_TMO;
      const int w = waitFd(fd_.get(), POLLIN, deadline.leftMs());
      if (w == 0) return VI_ERROR_TMO;
      if (w < 0) return VI_ERROR_CONN_LOST;
      // One byte at a time, so nothing after the end of a message is taken.
      ViByte b = 0;
      const ssize_t n = ::read(fd_.get(), &b, 1);
      if (n == 1) {
        buf[got++] = b;
        if (endAtTerm && b == io.termChar) return VI_SUCCESS;
        if (io.termCharEnabled && b == io.termChar) return VI_SUCCESS_TERM_CHAR;
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      return VI_ERROR_CONN_LOST;  // end of file or I/O error: the line is gone
    }
    return VI_SUCCESS_MAX_CNT;
  }

  // Waits until the line has been quiet for the settle time since the failure
  // ended (its last read or write, or the last byte dropped), dropping what comes
  // meanwhile, but no longer than two settle times: a line still sending then is
  // left to the flush before the command.
  ViStatus discardInput(const IoSettings& io) override {
    const std::int64_t settle = std::clamp(io.timeoutMs, kMinSettleMs, kMaxSettleMs);
    const std::int64_t giveUp = tq::monoMs() + kSettleTimesAtMost * settle;
    std::int64_t quietSince = quietSinceMs_;
    char sink[4096];
    for (;;) {
      const std::int64_t quietEnd = quietSince + settle;
      const std::int64_t wait = std::max<std::int64_t>(0, std::min(quietEnd, giveUp) - tq::monoMs());
      const int w = waitFd(fd_.get(), POLLIN, static_cast<ViUInt32>(wait));
      if (w < 0) return VI_ERROR_CONN_LOST;
      if (w > 0) {
        // Read only when readable: a serial line without data also reads 0 bytes.
        const ssize_t n = ::read(fd_.get(), sink, sizeof sink);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
          return VI_ERROR_CONN_LOST;  // readable but nothing there: the line is gone
        quietSince = tq::monoMs();
      }
      const std::int64_t now = tq::monoMs();
      if (now >= giveUp || (w == 0 && now >= quietEnd)) return VI_SUCCESS;
    }
  }

  ViStatus readStb(ViUInt16& stb, const IoSettings& io) override {
    return readStbByQuery(*this, stb, io);
  }

  ViStatus clear(const IoSettings&) override {
    ::tcflush(fd_.get(), TCIOFLUSH);
    return VI_SUCCESS;
  }

  ViStatus gpibControlRen(ViUInt16, const IoSettings&) override { return VI_ERROR_NSUP_OPER; }

 private:
  // Drops what waits on the line: what the driver's input queue holds, and what
  // an adapter still passes on after it was flushed.
  void dropWaiting() {
    ::tcflush(fd_.get(), TCIFLUSH);
    char sink[4096];
    for (std::size_t dropped = 0; dropped < kMaxDropBeforeCommand;) {
      const ssize_t n = ::read(fd_.get(), sink, sizeof sink);
      if (n > 0) {
        dropped += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return;  // nothing more waits (a line that is gone fails the write)
    }
  }

  ViStatus apply() {
    termios t{};
    if (::tcgetattr(fd_.get(), &t) != 0) return VI_ERROR_CONN_LOST;
    speed_t code = 0;
    bool found = false;
    for (const Baud& b : kBauds)
      if (b.rate == line_.baud) {
        code = b.code;
        found = true;
      }
    if (!found) return VI_ERROR_NSUP_ATTR_STATE;
    ::cfsetispeed(&t, code);
    ::cfsetospeed(&t, code);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
    t.c_cflag |= line_.dataBits == 5 ? CS5 : line_.dataBits == 6 ? CS6 : line_.dataBits == 7 ? CS7 : CS8;
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    switch (line_.parity) {
      case VI_ASRL_PAR_ODD: t.c_cflag |= PARENB | PARODD; break;
      case VI_ASRL_PAR_EVEN: t.c_cflag |= PARENB; break;
      case VI_ASRL_PAR_MARK: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
      case VI_ASRL_PAR_SPACE: t.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    // 1.5 stop bits do not exist in termios; two are the nearest.
    if (line_.stopBits == VI_ASRL_STOP_ONE)
      t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    else
      t.c_cflag |= CSTOPB;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    if (line_.flow & VI_ASRL_FLOW_XON_XOFF) {
      t.c_iflag |= IXON | IXOFF;
      t.c_cc[VSTART] = static_cast<cc_t>(line_.xon);
      t.c_cc[VSTOP] = static_cast<cc_t>(line_.xoff);
    }
    // DTR/DSR handshake has no termios form; RTS/CTS is the closest hardware flow.
    if (line_.flow & (VI_ASRL_FLOW_RTS_CTS | VI_ASRL_FLOW_DTR_DSR)) t.c_cflag |= CRTSCTS;
    if (::tcsetattr(fd_.get(), TCSANOW, &t) != 0 && !pseudoTerminal()) return VI_ERROR_NSUP_ATTR_STATE;
    return VI_SUCCESS;
  }

  // A pseudo-terminal has no framing: it keeps 8 data bits and no parity whatever
  // is asked, and the C library reports that as a failure. Everything else was
  // applied, so the line is usable as set.
  bool pseudoTerminal() const {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned maj = major(st.st_rdev);
    return maj >= 136 && maj <= 143;
  }

  struct Line {
    ViUInt32 baud = 9600;
    ViUInt16 dataBits = 8;
    ViUInt16 parity = VI_ASRL_PAR_NONE;
    ViUInt16 stopBits = VI_ASRL_STOP_ONE;
    ViUInt16 flow = VI_ASRL_FLOW_NONE;
    ViUInt8 xon = 0x11;
    ViUInt8 xoff = 0x13;
    ViUInt16 endIn = VI_ASRL_END_TERMCHAR;
    ViUInt16 endOut = VI_ASRL_END_NONE;
  };

  Fd fd_;
  Line line_;
  // Since when no byte is known to have come but those still waiting: the end of
  // the last read or write (the failure a recovery waits after, or a read since).
  std::int64_t quietSinceMs_ = 0;
};

}  // namespace

ViStatus openSerial(const Resource& r, std::unique_ptr<Backend>& out) {
  std::string path = "/dev/ttyS" + std::to_string(r.board - 1);
  const std::string var = "TQVISA_ASRL" + std::to_string(r.board);
  if (const char* env = std::getenv(var.c_str()); env && *env) path = env;
  Fd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return errno == EBUSY ? VI_ERROR_RSRC_BUSY : VI_ERROR_RSRC_NFOUND;
  auto b = std::make_unique<SerialBackend>(std::move(fd));
  if (const ViStatus st = b->init(); st != VI_SUCCESS) return st;
  out = std::move(b);
  return VI_SUCCESS;
}

}  // namespace visa::detail
