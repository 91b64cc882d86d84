/*
 * Runs a VXI-11 instrument on loopback for tests. A portmapper listener answers GETPORT with the
 * core listener's port, and the core listener decodes ONC RPC calls for link, write, read, status
 * byte, clear, local, remote and destroy. One acceptor thread polls both listeners and starts one
 * worker per connection. Each worker reassembles record-marked calls, checks the RPC header, and
 * hands the arguments to dispatchPmap or dispatchCore, which answer through Replier. Written
 * messages fill a shared reply queue that reads drain, while test setters switch reads, writes,
 * clears and links into misbehaving modes at any time.
 */
#include "vxi11_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/rpc.h>
// after rpc.h, which it needs
#include <rpc/pmap_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "vxi11.h"

namespace tqtest {

// Shared by the acceptor and all workers. mu guards the message log, reply queue, partial write,
// status byte, counters and nextLid. connMu guards conns and workers. The mode switches are
// atomics read without a lock.
struct Vxi11TestServer::Impl {
  mutable std::mutex mu;
  std::vector<std::string> messages;
  std::deque<std::string> replies;
  // Bytes of writes not yet ended by the END flag; a message is handled only once a write carries
  // END.
  std::string partial;
  std::uint8_t stb = 0;
  int local = 0, remote = 0, clears = 0, links = 0, reads = 0;
  std::atomic<int> nextWriteDelayMs{0};
  std::atomic<bool> clearRefused{false}, linksMuted{false};
  long nextLid = 1;
  std::uint16_t pmPort = 0, corePort = 0;
  int pmFd = -1, coreFd = -1;
  std::atomic<bool> stopping{false};
  std::atomic<Vxi11TestServer::Reads> readMode{Vxi11TestServer::Reads::normal};
  std::thread acceptor;
  std::mutex connMu;
  std::vector<int> conns;             // open connections, shut down by stop()
  std::vector<std::thread> workers;   // one per connection

  // 3 MiB of 'h' with a single line feed as the last byte.
  static std::string hugeReply() {
    std::string r(3u << 20, 'h');
    r.back() = '\n';
    return r;
  }

  // Called with mu held. Each message is logged with its terminator, then matched after trailing
  // CR and LF are stripped, so "*IDN?\r\n" and "*IDN?" queue the same reply. Unknown commands
  // queue nothing. SETSTB keeps the low 8 bits of atoi's result, so "SETSTB 300" sets 44.
  void handleMessage(std::string m) {
    messages.push_back(m);
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    if (m == "*IDN?")
      replies.push_back("TQ,VXITEST,1,1.0\n");
    else if (m == "BIG?")
      replies.push_back(std::string(200, 'x') + "\n");
    else if (m == "HUGE?")
      replies.push_back(hugeReply());
    else if (m == "LINES?")
      replies.push_back("A\nB\n");
    else if (m.rfind("ECHO ", 0) == 0)
      replies.push_back(m.substr(5) + "\n");
    else if (m.rfind("SETSTB ", 0) == 0)
      stb = static_cast<std::uint8_t>(std::atoi(m.c_str() + 7));
  }

  void acceptLoop();
  void serveConnection(int fd, bool portmapper);
};

namespace {

#define XP(f) reinterpret_cast<xdrproc_t>(f)

// ONC RPC reply fields: message type REPLY, reply status MSG_ACCEPTED, and the accept_stat codes
// that Replier sends.
constexpr std::uint32_t kReply = 1, kAccepted = 0;
constexpr std::uint32_t kSuccess = 0, kProgUnavail = 1, kProgMismatch = 2, kProcUnavail = 3,
                        kGarbageArgs = 4;
// A call record that grows beyond 1 MiB ends its connection.
constexpr std::size_t kMaxRecord = 1u << 20;

std::uint32_t be32(const char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return ntohl(v);
}

void put32(std::string& out, std::uint32_t v) {
  v = htonl(v);
  out.append(reinterpret_cast<const char*>(&v), 4);
}

// Returns false once a send fails or the peer is gone, and callers then end the connection; EINTR
// is retried.
bool sendAll(int fd, const std::string& data) {
  std::size_t off = 0;
  while (off < data.size()) {
    const ssize_t k = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (k > 0) off += static_cast<std::size_t>(k);
    else if (k < 0 && errno == EINTR) continue;
    else return false;
  }
  return true;
}

// One call's reply: record mark, accepted-reply header and the XDR-encoded results,
// written with one send.
class Replier {
 public:
  Replier(int fd, std::uint32_t xid) : fd_(fd), xid_(xid) {}
  int fd() const { return fd_; }
  std::uint32_t xid() const { return xid_; }
  void setXid(std::uint32_t xid) { xid_ = xid; }
  // xdr_sizeof sizes the results first so the record length in the header is right, and the
  // results are encoded right after the header in the same buffer. If encoding fails, nothing is
  // sent and the result is false.
  bool send(xdrproc_t xres, void* res) {
    const unsigned long size = xres ? xdr_sizeof(xres, res) : 0;
    header(kSuccess, size);
    if (xres) {
      const std::size_t at = out_.size();
      out_.resize(at + size);
      XDR x;
      xdrmem_create(&x, out_.data() + at, static_cast<u_int>(size), XDR_ENCODE);
      const bool ok = xres(&x, res);
      xdr_destroy(&x);
      if (!ok) return false;
    }
    return sendAll(fd_, out_);
  }
  // PROG_MISMATCH carries the lowest and highest supported versions, both 1; other errors have no
  // body.
  bool error(std::uint32_t stat) {
    header(stat, stat == kProgMismatch ? 8 : 0);
    if (stat == kProgMismatch) {
      put32(out_, 1);
      put32(out_, 1);
    }
    return sendAll(fd_, out_);
  }

 private:
  // The record mark sets the last-fragment bit over 24 header bytes plus the body: xid, REPLY,
  // MSG_ACCEPTED, two words of empty verifier, and the accept status. An 8-byte body gives a mark
  // of 0x80000020.
  void header(std::uint32_t stat, std::size_t body) {
    out_.clear();
    put32(out_, 0x80000000u | static_cast<std::uint32_t>(24 + body));
    put32(out_, xid_);
    put32(out_, kReply);
    put32(out_, kAccepted);
    put32(out_, 0);  // verifier: AUTH_NONE, empty
    put32(out_, 0);
    put32(out_, stat);
  }
  int fd_;
  std::uint32_t xid_;
  std::string out_;
};

// Decodes a call's arguments; false when they are garbled (a reply went out).
template <typename Args>
bool getArgs(XDR* in, Replier& rp, xdrproc_t xin, Args& args) {
  // Partly decoded arguments are freed before the GARBAGE_ARGS reply goes out.
  if (xin(in, &args)) return true;
  xdr_free(xin, reinterpret_cast<char*>(&args));
  rp.error(kGarbageArgs);
  return false;
}

// Garbled arguments have already had their reply, so the connection stays up (true); a failed send
// ends it.
template <typename Args, typename Res, typename Fn>
bool serve(XDR* in, Replier& rp, xdrproc_t xin, xdrproc_t xout, Fn fn) {
  Args args{};
  if (!getArgs(in, rp, xin, args)) return true;
  Res res{};
  fn(args, res);
  const bool sent = rp.send(xout, &res);
  xdr_free(xin, reinterpret_cast<char*>(&args));
  return sent;
}

bool dispatchPmap(Vxi11TestServer::Impl& s, std::uint32_t proc, XDR* in, Replier& rp) {
  if (proc == NULLPROC) return rp.send(nullptr, nullptr);
  if (proc != PMAPPROC_GETPORT) return rp.error(kProcUnavail);
  pmap args{};
  if (!getArgs(in, rp, XP(xdr_pmap), args)) return true;
  // Only the core program over TCP has a port; any other program or protocol gets 0.
  u_long port = (args.pm_prog == DEVICE_CORE && args.pm_prot == IPPROTO_TCP) ? s.corePort : 0;
  return rp.send(XP(xdr_u_long), &port);
}

bool dispatchCore(Vxi11TestServer::Impl& s, std::uint32_t proc, XDR* in, Replier& rp) {
  switch (proc) {
    case NULLPROC:
      return rp.send(nullptr, nullptr);
    case create_link:
      // A muted link decodes the call but never answers, so the client's create_link waits out its
      // own time-out while the connection stays open.
      if (s.linksMuted) {
        Create_LinkParms a{};
        if (getArgs(in, rp, XP(xdr_Create_LinkParms), a)) xdr_free(XP(xdr_Create_LinkParms), reinterpret_cast<char*>(&a));
        return true;
      }
      return serve<Create_LinkParms, Create_LinkResp>(in, rp, XP(xdr_Create_LinkParms), XP(xdr_Create_LinkResp),
          [&](Create_LinkParms& a, Create_LinkResp& r) {
            std::lock_guard lock(s.mu);
            // Only the device name "inst0" links; any other name gets NOT_ACCESSIBLE and no link
            // id.
            if (std::strcmp(a.device, "inst0") != 0) {
              r.error = VXI11_ERR_NOT_ACCESSIBLE;
              return;
            }
            r.error = 0;
            r.lid = s.nextLid++;
            r.abortPort = 0;
            // Advertised only: the write handler accepts data of any size.
            r.maxRecvSize = 1024;
            ++s.links;
            s.replies.clear();  // a new link finds nothing left to read
          });
    case device_write:
      return serve<Device_WriteParms, Device_WriteResp>(in, rp, XP(xdr_Device_WriteParms), XP(xdr_Device_WriteResp),
          [&](Device_WriteParms& a, Device_WriteResp& r) {
            // exchange(0) consumes the delay once, and the sleep happens before mu is taken, so
            // other connections keep being served.
            if (const int ms = s.nextWriteDelayMs.exchange(0); ms > 0)
              std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            std::lock_guard lock(s.mu);
            s.partial.append(a.data.data_val, a.data.data_len);
            if (a.flags & VXI11_FLAG_END) {
              s.handleMessage(std::move(s.partial));
              s.partial.clear();
            }
            r.error = 0;
            r.size = a.data.data_len;
          });
    case device_read: {
      Device_ReadParms a{};
      if (!getArgs(in, rp, XP(xdr_Device_ReadParms), a)) return true;
      Device_ReadResp r{};
      std::string out;
      using Reads = Vxi11TestServer::Reads;
      // The mode is read once per call, so a change made during a read affects only later reads.
      // Every read is counted, silent ones too.
      const Reads mode = s.readMode;
      {
        std::lock_guard lock(s.mu);
        ++s.reads;
      }
      // No reply at all; the connection stays open and the client must end the wait itself.
      if (mode == Reads::silent) return true;
      if (mode == Reads::hugeMark) {
        std::string junk;
        // Sends a record mark claiming about 2 GiB with the last-fragment bit, then only 32 bytes
        // and no RPC reply, so the client must refuse the length rather than wait for it.
        put32(junk, 0x80000000u | 0x7FFFFFF0u);
        junk.append(32, 'h');
        return sendAll(rp.fd(), junk);
      }
      // Trickle and drip each return one byte after 500 ms or 20 ms, with reason 0 (neither END
      // nor REQCNT), so the client must keep reading.
      if (mode == Reads::trickle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        out.push_back('t');
        r.reason = 0;
      } else if (mode == Reads::drip) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out.push_back('d');
        r.reason = 0;
      } else if (mode == Reads::oversize) {
        // More bytes than asked for: a requestSize of 1024 yields 1040 bytes. The 1 MiB cap keeps
        // a huge request from causing a huge allocation.
        out.assign(static_cast<std::size_t>(std::min<u_long>(a.requestSize, 1u << 20)) + 16, 'o');
        r.reason = VXI11_REASON_END;
      } else if (mode == Reads::emptyReqcnt) {
        // Zero bytes with REQCNT, which claims the request was filled.
        r.reason = VXI11_REASON_REQCNT;
      } else if (mode == Reads::endless) {
        // Exactly requestSize bytes every time, with REQCNT and never END.
        out.assign(a.requestSize, 'e');
        r.reason = VXI11_REASON_REQCNT;
      } else {
        // Normal and wrongXid both serve from the queue. An empty queue sleeps for the client's
        // io_timeout, capped at 1 s, without holding mu, then answers IO_TIMEOUT.
        std::unique_lock lock(s.mu);
        if (s.replies.empty()) {
          lock.unlock();
          std::this_thread::sleep_for(
              std::chrono::milliseconds(std::min<unsigned long>(a.io_timeout, 1000)));
          r.error = VXI11_ERR_IO_TIMEOUT;
        } else {
          std::string& front = s.replies.front();
          std::size_t n = std::min<std::size_t>(front.size(), a.requestSize);
          bool chr = false;
          // With a term char set, a piece ends just after the term char's first occurrence within
          // the allowed size. For "A\nB\n" with '\n' and requestSize 1024, the first read gives
          // "A\n" with CHR and the second gives "B\n" with END|CHR. Without a term char, one read
          // returns all four bytes with END.
          if (a.flags & VXI11_FLAG_TERMCHRSET) {
            const auto pos = front.find(a.termChar);
            if (pos != std::string::npos && pos < n) {
              n = pos + 1;
              chr = true;
            }
          }
          out = front.substr(0, n);
          front.erase(0, n);
          if (front.empty()) {
            s.replies.pop_front();
            r.reason = VXI11_REASON_END | (chr ? VXI11_REASON_CHR : 0);
          } else {
            // A piece cut by the request size alone gets REQCNT, and the rest stays at the queue's
            // front for the next read.
            r.reason = chr ? VXI11_REASON_CHR : VXI11_REASON_REQCNT;
          }
        }
      }
      r.data.data_len = static_cast<u_int>(out.size());
      // Points into out, which outlives the send that encodes it.
      r.data.data_val = out.data();
      // The content stays normal, but the xid is altered so the reply matches no outstanding call.
      if (mode == Reads::wrongXid) rp.setXid(rp.xid() ^ 0x5A5A5A5Au);
      return rp.send(XP(xdr_Device_ReadResp), &r);
    }
    case device_readstb:
      return serve<Device_GenericParms, Device_ReadStbResp>(in, rp, XP(xdr_Device_GenericParms), XP(xdr_Device_ReadStbResp),
          [&](Device_GenericParms&, Device_ReadStbResp& r) {
            std::lock_guard lock(s.mu);
            r.error = 0;
            r.stb = s.stb;
          });
    case device_clear:
    case device_local:
    case device_remote:
      return serve<Device_GenericParms, Device_Error>(in, rp, XP(xdr_Device_GenericParms), XP(xdr_Device_Error),
          [&](Device_GenericParms&, Device_Error& r) {
            std::lock_guard lock(s.mu);
            if (proc == device_clear) {
              ++s.clears;
              // A refused clear is still counted and leaves the queued replies in place.
              if (s.clearRefused) {
                r.error = VXI11_ERR_NOT_SUPPORTED;
                return;
              }
              // Discards unread replies only; an unfinished write without END stays in partial.
              s.replies.clear();
            } else if (proc == device_local) {
              ++s.local;
            } else {
              ++s.remote;
            }
            r.error = 0;
          });
    case destroy_link:
      return serve<Device_Link, Device_Error>(in, rp, XP(xdr_Device_Link), XP(xdr_Device_Error),
          [&](Device_Link&, Device_Error& r) {
            std::lock_guard lock(s.mu);
            // Counts down without checking the link id.
            --s.links;
            r.error = 0;
          });
    default:
      return rp.error(kProcUnavail);
  }
}

// Port 0 lets the system pick a free port, which getsockname reads back. Returns -1 on failure and
// leaves port unchanged.
int listenLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

void Vxi11TestServer::Impl::acceptLoop() {
  while (!stopping) {
    pollfd fds[2] = {{pmFd, POLLIN, 0}, {coreFd, POLLIN, 0}};
    // The 20 ms poll lets the loop notice stopping even when no connection arrives.
    if (::poll(fds, 2, 20) <= 0) continue;
    for (const pollfd& p : fds) {
      if (!(p.revents & POLLIN)) continue;
      const int fd = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(connMu);
      // A connection accepted after stopping was set is closed at once instead of getting a
      // worker.
      if (stopping) {
        ::close(fd);
        continue;
      }
      conns.push_back(fd);
      // pm records which listener accepted the connection and fixes the dispatch for its whole
      // life.
      workers.emplace_back([this, fd, pm = p.fd == pmFd] { serveConnection(fd, pm); });
    }
  }
}

// Reads records with blocking reads and answers each call on this thread, with one
// send per reply; the connection ends when the peer closes it or stop() shuts it.
void Vxi11TestServer::Impl::serveConnection(int fd, bool portmapper) {
  std::string buf;
  std::string rec;
  char tmp[16384];
  bool alive = true;
  while (alive) {
    // Gather one whole record (all fragments).
    rec.clear();
    bool last = false;
    while (alive && !last) {
      // Each record-marking fragment starts with a 4-byte mark: the top bit flags the last
      // fragment and the low 31 bits give its length. Only fully buffered fragments are taken, so
      // a mark of 0x8000001C with 28 bytes behind it completes the record.
      while (buf.size() >= 4 && buf.size() >= 4 + (be32(buf.data()) & 0x7FFFFFFFu)) {
        const std::uint32_t mark = be32(buf.data());
        const std::size_t len = mark & 0x7FFFFFFFu;
        rec.append(buf, 4, len);
        buf.erase(0, 4 + len);
        if (mark & 0x80000000u) {
          last = true;
          break;
        }
      }
      if (last) break;
      if (rec.size() + buf.size() > kMaxRecord) {
        alive = false;
        break;
      }
      // A blocking recv; shutdown from stop() makes it return 0, which ends the connection.
      const ssize_t k = ::recv(fd, tmp, sizeof tmp, 0);
      if (k > 0) buf.append(tmp, static_cast<std::size_t>(k));
      else if (k < 0 && errno == EINTR) continue;
      else alive = false;
    }
    if (!alive) break;
    // Call header: xid, direction, rpc version, program, version, procedure,
    // credentials and verifier (flavour, length, body).
    if (rec.size() < 40 || be32(rec.data() + 4) != 0) continue;
    const std::uint32_t xid = be32(rec.data());
    const std::uint32_t prog = be32(rec.data() + 12), vers = be32(rec.data() + 16),
                        proc = be32(rec.data() + 20);
    std::size_t pos = 24;
    bool ok = true;
    // Skips the credential and verifier, each a flavour, a length and a body padded to 4 bytes; a
    // length of 5 moves pos by 16. A body over 400 bytes or one running past the record drops the
    // call without a reply.
    for (int i = 0; i < 2 && ok; ++i) {
      if (rec.size() < pos + 8) {
        ok = false;
        break;
      }
      const std::size_t n = be32(rec.data() + pos + 4);
      pos += 8 + ((n + 3) & ~std::size_t{3});
      if (n > 400 || pos > rec.size()) ok = false;
    }
    if (!ok) continue;
    Replier rp(fd, xid);
    const std::uint32_t wantProg = portmapper ? PMAPPROG : DEVICE_CORE;
    const std::uint32_t wantVers = portmapper ? PMAPVERS : DEVICE_CORE_VERSION;
    if (prog != wantProg) {
      alive = rp.error(kProgUnavail);
      continue;
    }
    if (vers != wantVers) {
      alive = rp.error(kProgMismatch);
      continue;
    }
    XDR in;
    xdrmem_create(&in, rec.data() + pos, static_cast<u_int>(rec.size() - pos), XDR_DECODE);
    // A false result means a send failed, which ends the connection.
    alive = portmapper ? dispatchPmap(*this, proc, &in, rp) : dispatchCore(*this, proc, &in, rp);
    xdr_destroy(&in);
  }
  // The worker closes its own fd and removes it from conns under connMu, so stop() only shuts down
  // descriptors that are still open.
  std::lock_guard lock(connMu);
  for (auto it = conns.begin(); it != conns.end(); ++it)
    if (*it == fd) {
      conns.erase(it);
      ::close(fd);
      break;
    }
}

Vxi11TestServer::Vxi11TestServer() : impl_(std::make_unique<Impl>()) {
  impl_->pmFd = listenLoopback(impl_->pmPort);
  impl_->coreFd = listenLoopback(impl_->corePort);
  // If either listener fails, no acceptor starts, so running() is false and stop() does nothing.
  if (impl_->pmFd < 0 || impl_->coreFd < 0) return;
  impl_->acceptor = std::thread([this] { impl_->acceptLoop(); });
}

Vxi11TestServer::~Vxi11TestServer() {
  stop();
  // stop() sets both descriptors to -1, so these lines close only what a failed start left open.
  if (impl_->pmFd >= 0) ::close(impl_->pmFd);
  if (impl_->coreFd >= 0) ::close(impl_->coreFd);
}

void Vxi11TestServer::stop() {
  // A repeated call, or a server that never started, returns here.
  if (!impl_->acceptor.joinable()) return;
  impl_->stopping = true;
  impl_->acceptor.join();
  // No new links: close the listening sockets, then break every connection.
  ::close(impl_->pmFd);
  ::close(impl_->coreFd);
  impl_->pmFd = impl_->coreFd = -1;
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(impl_->connMu);
    // shutdown wakes each worker's blocking recv, and each worker closes its own fd. The thread
    // list is swapped out and joined outside connMu because each ending worker takes connMu to
    // remove itself.
    for (const int fd : impl_->conns) ::shutdown(fd, SHUT_RDWR);
    workers.swap(impl_->workers);
  }
  for (std::thread& t : workers) t.join();
}

// False once stop() has begun, or if the server never started.
bool Vxi11TestServer::running() const { return impl_->acceptor.joinable() && !impl_->stopping; }
std::uint16_t Vxi11TestServer::portmapperPort() const { return impl_->pmPort; }
std::uint16_t Vxi11TestServer::corePort() const { return impl_->corePort; }
std::vector<std::string> Vxi11TestServer::messages() const {
  std::lock_guard lock(impl_->mu);
  return impl_->messages;
}
int Vxi11TestServer::localCalls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->local;
}
int Vxi11TestServer::remoteCalls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->remote;
}
int Vxi11TestServer::clearCalls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->clears;
}
int Vxi11TestServer::readCalls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->reads;
}
// These setters write atomics without a lock and take effect on the next call served.
void Vxi11TestServer::setReads(Reads r) { impl_->readMode = r; }
void Vxi11TestServer::delayNextWrite(int ms) { impl_->nextWriteDelayMs = ms; }
void Vxi11TestServer::refuseClear(bool refuse) { impl_->clearRefused = refuse; }
void Vxi11TestServer::muteLinks(bool mute) { impl_->linksMuted = mute; }
int Vxi11TestServer::links() const {
  std::lock_guard lock(impl_->mu);
  return impl_->links;
}

}  // namespace tqtest
