// ONC RPC (version 2) calls and replies, and TCP record marking, as the VXI-11 core
// channel and the port mapper need them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "xdr.h"

namespace simserver {

struct RpcCall {
  std::uint32_t xid = 0, prog = 0, vers = 0, proc = 0;
  XdrIn args;
};

enum class AcceptStat : std::uint32_t {
  Success = 0, ProgUnavail = 1, ProgMismatch = 2, ProcUnavail = 3, GarbageArgs = 4, SystemErr = 5
};

enum class ParseResult { Call, NotACall, RpcMismatch };

// Parses a call message; body must outlive call.args.
ParseResult parseCall(std::string_view body, RpcCall& call);
// An accepted reply; results are appended after the status for Success, the
// version range for ProgMismatch.
std::string acceptedReply(std::uint32_t xid, AcceptStat stat, std::string_view results = {},
                          std::uint32_t low = 0, std::uint32_t high = 0);
std::string rpcMismatchReply(std::uint32_t xid);

enum class RecordResult { Ok, Closed, Stopped, TooBig };
// Writes body as one record in one send; false when the peer is gone.
bool writeRecord(int fd, std::string_view body);

// Reads records from one connection through a buffer, so that a call usually costs
// one receive. The socket gets a short receive time-out so that stop is seen.
class RecordReader {
 public:
  explicit RecordReader(int fd);
  RecordResult next(std::string& out, std::size_t maxBytes, const std::atomic<bool>& stop);

 private:
  RecordResult need(std::size_t n, const std::atomic<bool>& stop);  // at least n unread bytes
  int fd_;
  std::string buf_;
  std::size_t pos_ = 0;
};

// Sends all bytes (no SIGPIPE); false when the peer is gone or stop turned true.
bool sendAll(int fd, std::string_view data, const std::atomic<bool>* stop = nullptr);

}  // namespace simserver
