// ONC RPC message headers and TCP record marking.
#include "rpc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

namespace simserver {

namespace {
// Header word values: message type call or reply, reply status accepted or denied, and the reason
// given when a call is denied for its RPC version.
constexpr std::uint32_t kCall = 0, kReply = 1, kAccepted = 0, kDenied = 1, kRpcMismatch = 0;
// Bound passed to opaque() when skipping each credential and verifier body.
constexpr std::size_t kMaxAuth = 400;
}  // namespace

// Reads the header in wire order: xid, message type, RPC version, program, version and procedure,
// then skips two authentication blocks of a flavor word and an opaque body each. call.xid is set
// before any check, so a caller can answer RpcMismatch with the right xid. call.args is left
// viewing the bytes of body after the header, which is why body must outlive it.
ParseResult parseCall(std::string_view body, RpcCall& call) {
  XdrIn in(body);
  call.xid = in.u32();
  // A reply or a header too short for its type word is NotACall, and the callers drop it without
  // any answer.
  if (in.u32() != kCall || !in.ok()) return ParseResult::NotACall;
  std::uint32_t rpcvers = in.u32();
  call.prog = in.u32();
  call.vers = in.u32();
  call.proc = in.u32();
  for (int i = 0; i < 2; ++i) {  // credentials, verifier
    in.u32();
    in.opaque(kMaxAuth);
  }
  // The version is judged only after the whole header has been read, so a truncated header is
  // NotACall rather than RpcMismatch.
  if (!in.ok()) return ParseResult::NotACall;
  if (rpcvers != 2) return ParseResult::RpcMismatch;
  // What remains after the header is the procedure's arguments.
  call.args = XdrIn(in.rest());
  return ParseResult::Call;
}

// Writes xid, REPLY and MSG_ACCEPTED, then an AUTH_NONE verifier (flavor 0, length 0), then the
// status. Only Success and ProgMismatch carry anything after the status: ProgMismatch with low 2
// and high 4 ends with the words 2 and 4. For any other status, results is ignored.
std::string acceptedReply(std::uint32_t xid, AcceptStat stat, std::string_view results, std::uint32_t low,
                          std::uint32_t high) {
  XdrOut out;
  out.u32(xid);
  out.u32(kReply);
  out.u32(kAccepted);
  out.u32(0);  // verifier: AUTH_NONE, empty
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(stat));
  // results must already be XDR-encoded, since they are appended unchanged.
  if (stat == AcceptStat::Success) out.bytes().append(results);
  if (stat == AcceptStat::ProgMismatch) {
    out.u32(low);
    out.u32(high);
  }
  return std::move(out.bytes());
}

// The denied reply gives 2 as both the lowest and the highest RPC version supported.
std::string rpcMismatchReply(std::uint32_t xid) {
  XdrOut out;
  out.u32(xid);
  out.u32(kReply);
  out.u32(kDenied);
  out.u32(kRpcMismatch);
  out.u32(2);
  out.u32(2);
  return std::move(out.bytes());
}

RecordReader::RecordReader(int fd) : fd_(fd) {
  // A 100 ms receive time-out makes recv() return EAGAIN now and then, so need() can check the
  // stop flag; without it a silent peer would hold this thread in recv().
  timeval tv{0, 100 * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Receives until buf_ holds at least n unread bytes from pos_. Consumed bytes are dropped only
// when more must be received, so several records that arrive in one receive are parsed without
// moving data. Returns Stopped when stop is set, and Closed at end of stream or on a receive error
// other than an interrupt or the time-out.
RecordResult RecordReader::need(std::size_t n, const std::atomic<bool>& stop) {
  while (buf_.size() - pos_ < n) {
    if (stop.load()) return RecordResult::Stopped;
    if (pos_ > 0) {
      // Erasing and appending can move buf_'s data, so a pointer into buf_ is not valid across a
      // call to need().
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    char tmp[65536];
    ssize_t r = ::recv(fd_, tmp, sizeof tmp, 0);
    if (r > 0) {
      buf_.append(tmp, static_cast<std::size_t>(r));
      continue;
    }
    if (r == 0) return RecordResult::Closed;
    // EAGAIN or EWOULDBLOCK here is the receive time-out; the loop goes round to check stop again.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    return RecordResult::Closed;
  }
  return RecordResult::Ok;
}

// Joins the fragments of one record into out. Each fragment begins with a 4-byte big-endian mark:
// its top bit flags the last fragment and its low 31 bits give the fragment's length. For example,
// the mark 0x8000001C is a last fragment of 28 bytes.
RecordResult RecordReader::next(std::string& out, std::size_t maxBytes, const std::atomic<bool>& stop) {
  out.clear();
  for (;;) {
    RecordResult r = need(4, stop);
    if (r != RecordResult::Ok) return r;
    auto h = reinterpret_cast<const unsigned char*>(buf_.data() + pos_);
    std::uint32_t mark = (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) | (std::uint32_t{h[2]} << 8) | h[3];
    bool last = (mark & 0x80000000u) != 0;
    std::size_t len = mark & 0x7FFFFFFFu;
    // The limit is checked before the fragment is received, so a huge length fails with TooBig
    // without being buffered; maxBytes counts data only, over all fragments, not the marks.
    if (out.size() + len > maxBytes) return RecordResult::TooBig;
    // The mark is still unread (pos_ has not moved past it), hence 4 + len.
    r = need(4 + len, stop);
    if (r != RecordResult::Ok) return r;
    out.append(buf_, pos_ + 4, len);
    pos_ += 4 + len;
    if (last) return RecordResult::Ok;
  }
}

// MSG_NOSIGNAL makes a closed peer an error instead of SIGPIPE; MSG_DONTWAIT, with a poll of up to
// 100 ms while the socket is full, lets the stop flag be seen between tries. A null stop never
// ends the send early.
bool sendAll(int fd, std::string_view data, const std::atomic<bool>* stop) {
  while (!data.empty()) {
    if (stop && stop->load()) return false;
    ssize_t r = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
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

// Record mark and body go out in one sendmsg, without copying the body.
bool writeRecord(int fd, std::string_view body) {
  // One fragment with the last-fragment bit set; a 28-byte body gives the mark 0x8000001C.
  const std::uint32_t mark = 0x80000000u | static_cast<std::uint32_t>(body.size());
  unsigned char head[4] = {static_cast<unsigned char>(mark >> 24), static_cast<unsigned char>(mark >> 16),
                           static_cast<unsigned char>(mark >> 8), static_cast<unsigned char>(mark)};
  iovec iov[2] = {{head, sizeof head}, {const_cast<char*>(body.data()), body.size()}};
  msghdr msg{};
  msg.msg_iov = iov;
  msg.msg_iovlen = 2;
  // A single sendmsg on the non-blocking socket usually sends the mark and the body together in
  // one call.
  const ssize_t r = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
  const std::size_t all = sizeof head + body.size();
  if (r == static_cast<ssize_t>(all)) return true;
  // Partly sent, or the socket is full: finish with the general loop.
  std::size_t done = r > 0 ? static_cast<std::size_t>(r) : 0;
  if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  // done counts bytes sent from mark and body together. If the mark itself was cut, its rest is
  // sent first: with r = 2 the last two mark bytes and then the whole body go out, while with r =
  // 10 the body resumes at offset 6.
  if (done < sizeof head) {
    if (!sendAll(fd, std::string_view(reinterpret_cast<const char*>(head) + done, sizeof head - done))) return false;
    done = sizeof head;
  }
  return sendAll(fd, body.substr(done - sizeof head));
}

}  // namespace simserver
