// ONC RPC calls over one TCP connection, with the XDR routines of libtirpc: one
// write per call and blocking reads bounded by a time-out, without the signal
// masking and polling a general RPC client does on every call.
#pragma once

#include <rpc/rpc.h>

#include <cstdint>
#include <string>

#include "net_connect.h"

namespace visa::detail {

class RpcStream {
 public:
  RpcStream(Fd fd, std::uint32_t prog, std::uint32_t vers);

  // Calls proc; RPC_SUCCESS with *res decoded (free it with xdr_free), or
  // RPC_TIMEDOUT after waitMs, RPC_CANTSEND / RPC_CANTRECV when the connection
  // broke, RPC_CANTDECODERES / RPC_PROCUNAVAIL ... for a bad reply.
  // A reply record longer than maxReply bytes is refused without reading it: the
  // connection is dropped (RPC_CANTRECV), as nothing after it can be trusted.
  clnt_stat call(std::uint32_t proc, xdrproc_t xargs, void* args, xdrproc_t xres, void* res,
                 std::uint32_t waitMs, std::size_t maxReply = kMaxRecord);

  static constexpr std::size_t kMaxRecord = 64u << 20;

 private:
  bool sendAll(const char* data, std::size_t n, std::uint32_t waitMs);
  // Reads one whole record (all fragments) into rec; 0 ok, else an RPC status.
  clnt_stat readRecord(std::string& rec, std::int64_t deadline, std::size_t maxReply);
  clnt_stat fill(std::int64_t deadline);
  void setRecvTimeout(std::uint32_t ms);
  void setSendTimeout(std::uint32_t ms);

  Fd fd_;
  std::uint32_t prog_, vers_;
  std::uint32_t xid_;
  std::string in_;          // bytes received and not yet used
  std::string out_;
  std::string rec_;         // the reply record being read
  static constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
  std::uint32_t rcvTmo_ = kUnset, sndTmo_ = kUnset;
};

}  // namespace visa::detail
