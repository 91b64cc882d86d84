/*
 * Runs ONC RPC calls over one connected TCP socket using record marking. call encodes the header
 * and arguments into out_ behind a 4-byte record mark and sends it with sendAll. It then reads
 * whole records with readRecord, which pulls bytes into in_ through fill, until a record with the
 * call's xid arrives. Time-outs come from SO_SNDTIMEO and SO_RCVTIMEO on a blocking socket and are
 * set only when they change. After a send failure or a broken receive, fd_ is closed and every
 * later call returns RPC_CANTSEND.
 */
#include "rpc_stream.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sys/clock.h"

namespace visa::detail {

namespace {

constexpr std::uint32_t kLastFragment = 0x80000000u;

}  // namespace

RpcStream::RpcStream(Fd fd, std::uint32_t prog, std::uint32_t vers)
    : fd_(std::move(fd)), prog_(prog), vers_(vers),
      xid_(static_cast<std::uint32_t>(tq::monoMs()) * 2654435761u) {
  // The socket is made blocking, so send and recv wait and are bounded by the socket time-outs
  // instead of failing at once.
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK);
}

namespace {

// Sets a socket time-out option; 0 ms becomes 1 ms, as zero would mean no limit.
void setSockTimeout(int fd, int opt, std::uint32_t ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  // 1500 ms gives 1 s and 500000 µs. 0 ms is raised to 1000 µs.
  if (ms == 0) tv.tv_usec = 1000;
  ::setsockopt(fd, SOL_SOCKET, opt, &tv, sizeof tv);
}

// A time-out already set that ends this little after the deadline is kept, so that
// calls with the same wait do not set the socket option twice each.
constexpr std::uint32_t kTimeoutSlackMs = 20;

}  // namespace

void RpcStream::setSendTimeout(std::uint32_t ms) {
  if (ms == sndTmo_) return;
  setSockTimeout(fd_.get(), SO_SNDTIMEO, ms);
  sndTmo_ = ms;
}

void RpcStream::setRecvTimeout(std::uint32_t ms) {
  // A longer time-out already set is kept when it exceeds the request by at most 20 ms. With 1000
  // set, 990 keeps it and 1010 sets it anew. A read may then block up to 20 ms past the deadline.
  if (rcvTmo_ != kUnset && rcvTmo_ >= ms && rcvTmo_ - ms <= kTimeoutSlackMs) return;
  setSockTimeout(fd_.get(), SO_RCVTIMEO, ms);
  rcvTmo_ = ms;
}

bool RpcStream::sendAll(const char* data, std::size_t n, std::uint32_t waitMs) {
  setSendTimeout(waitMs);
  std::size_t off = 0;
  while (off < n) {
    // MSG_NOSIGNAL turns a peer that closed into an error return instead of SIGPIPE.
    const ssize_t k = ::send(fd_.get(), data + off, n - off, MSG_NOSIGNAL);
    if (k > 0) {
      off += static_cast<std::size_t>(k);
    } else if (k < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

clnt_stat RpcStream::fill(std::int64_t deadline) {
  const std::int64_t left = deadline - tq::monoMs();
  if (left <= 0) return RPC_TIMEDOUT;
  // One successful recv returns at once, so the callers loop until they have the bytes they need.
  setRecvTimeout(static_cast<std::uint32_t>(std::min<std::int64_t>(left, 0x7FFFFFFF)));
  char buf[16384];
  for (;;) {
    const ssize_t k = ::recv(fd_.get(), buf, sizeof buf, 0);
    if (k > 0) {
      in_.append(buf, static_cast<std::size_t>(k));
      return RPC_SUCCESS;
    }
    if (k < 0 && errno == EINTR) continue;
    // A blocking recv that hits SO_RCVTIMEO fails with EAGAIN or EWOULDBLOCK, which is a time-out.
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return RPC_TIMEDOUT;
    return RPC_CANTRECV;  // closed by the peer, or broken
  }
}

clnt_stat RpcStream::readRecord(std::string& rec, std::int64_t deadline, std::size_t maxReply) {
  rec.clear();
  for (;;) {
    while (in_.size() < 4)
      if (const clnt_stat st = fill(deadline); st != RPC_SUCCESS) return st;
    std::uint32_t mark = 0;
    std::memcpy(&mark, in_.data(), 4);
    mark = ntohl(mark);
    // The top bit marks the last fragment and the low 31 bits give its length: 0x8000000C is a
    // last fragment of 12 bytes.
    const std::size_t len = mark & ~kLastFragment;
    // The size limit is checked before the fragment body is read.
    if (rec.size() + len > maxReply) return RPC_CANTRECV;
    while (in_.size() < 4 + len)
      if (const clnt_stat st = fill(deadline); st != RPC_SUCCESS) return st;
    rec.append(in_, 4, len);
    // Bytes past this fragment stay in in_ for the next record.
    in_.erase(0, 4 + len);
    if (mark & kLastFragment) return RPC_SUCCESS;
  }
}

clnt_stat RpcStream::call(std::uint32_t proc, xdrproc_t xargs, void* args, xdrproc_t xres,
                          void* res, std::uint32_t waitMs, std::size_t maxReply) {
  if (!fd_.valid()) return RPC_CANTSEND;
  // Each call gets a fresh xid, which is how replies are matched to calls.
  const std::uint32_t xid = ++xid_;
  rpc_msg msg{};
  msg.rm_xid = xid;
  msg.rm_direction = CALL;
  msg.rm_call.cb_rpcvers = RPC_MSG_VERSION;
  msg.rm_call.cb_prog = prog_;
  msg.rm_call.cb_vers = vers_;
  msg.rm_call.cb_proc = proc;
  msg.rm_call.cb_cred = _null_auth;
  msg.rm_call.cb_verf = _null_auth;

  const unsigned long argSize = xdr_sizeof(xargs, args);
  out_.assign(4 + 64 + argSize + 8, '\0');
  XDR x;
  xdrmem_create(&x, out_.data() + 4, static_cast<u_int>(out_.size() - 4), XDR_ENCODE);
  const bool encoded = xdr_callmsg(&x, &msg) && xargs(&x, args);
  const u_int len = xdr_getpos(&x);
  xdr_destroy(&x);
  if (!encoded) return RPC_CANTENCODEARGS;
  const std::uint32_t mark = htonl(kLastFragment | len);
  std::memcpy(out_.data(), &mark, 4);
  // The reply deadline counts from before the send, so the whole call fits in about waitMs.
  const std::int64_t deadline = tq::monoMs() + waitMs;
  if (!sendAll(out_.data(), 4 + len, waitMs)) {
    // A partly sent record would leave the stream out of step, so the connection is dropped.
    fd_.reset();
    return RPC_CANTSEND;
  }

  // rec_ is reused between calls to keep its capacity.
  std::string& rec = rec_;
  for (;;) {
    const clnt_stat st = readRecord(rec, deadline, std::min(maxReply, kMaxRecord));
    // A time-out keeps the connection. A late reply then stays on the socket and is skipped below
    // by its xid.
    if (st == RPC_CANTRECV) fd_.reset();
    if (st != RPC_SUCCESS) return st;
    // A record shorter than 8 bytes cannot hold an xid and direction, so it is skipped.
    if (rec.size() < 8) continue;
    std::uint32_t gotXid = 0;
    std::memcpy(&gotXid, rec.data(), 4);
    if (ntohl(gotXid) == xid) break;  // else a late reply to an earlier call
  }
  rpc_msg reply{};
  reply.acpted_rply.ar_verf = _null_auth;
  // xdr_replymsg decodes the results into res through xres while it reads the reply.
  reply.acpted_rply.ar_results.where = static_cast<caddr_t>(res);
  reply.acpted_rply.ar_results.proc = xres;
  xdrmem_create(&x, rec.data(), static_cast<u_int>(rec.size()), XDR_DECODE);
  const bool decoded = xdr_replymsg(&x, &reply);
  xdr_destroy(&x);
  // A rejected message is reported as RPC_AUTHERROR. An accepted one is then sorted by its accept
  // status.
  if (reply.rm_reply.rp_stat != MSG_ACCEPTED) return RPC_AUTHERROR;
  switch (reply.acpted_rply.ar_stat) {
    case SUCCESS: break;
    case PROG_UNAVAIL: return RPC_PROGUNAVAIL;
    case PROG_MISMATCH: return RPC_PROGVERSMISMATCH;
    case PROC_UNAVAIL: return RPC_PROCUNAVAIL;
    default: return RPC_CANTDECODEARGS;
  }
  return decoded ? RPC_SUCCESS : RPC_CANTDECODERES;
}

}  // namespace visa::detail
