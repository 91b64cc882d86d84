// VXI-11 sessions (TCPIP::host[::device]::INSTR): the core channel over ONC RPC
// on TCP, found through the host's portmapper (port 111, or TQVISA_PMAP_PORT).
// Each call is one RPC on the link's connection (rpc_stream.h).
#include <rpc/rpc.h>
// after rpc.h, which it needs
#include <rpc/pmap_prot.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backends.h"
#include "deadline.h"
#include "net_connect.h"
#include "rpc_stream.h"
#include "vxi11.h"

namespace visa::detail {

namespace {

// The generated XDR routines, as the type the RPC calls take.
template <typename F>
xdrproc_t X(F f) {
  return reinterpret_cast<xdrproc_t>(f);
}

// How long a call waits for its reply beyond the time-out the device itself was
// given: the device answers a time-out of its own with an error reply, which needs
// only a moment on the network; a device that does not answer at all is reported
// this soon after the time-out.
constexpr ViUInt32 kRpcMarginMs = 250;
constexpr ViUInt32 kDestroyMs = 1000;
// A device that answers read after read with neither data nor an end this many
// times in a row breaks the protocol (it would keep a read busy for ever).
constexpr int kMaxEmptyReads = 3;
// Emptying a device's output without device_clear: reads that wait this long for
// data, until one brings nothing, within the session time-out bounded to a range.
constexpr ViUInt32 kDrainReadMs = 100;
constexpr ViUInt32 kMinDrainMs = 1000;
constexpr ViUInt32 kMaxDrainMs = 10000;
constexpr std::size_t kDrainChunk = 1u << 16;
constexpr std::size_t kMaxDrained = 64u << 20;
// Room in a read reply beyond its data (RPC header, error, reason, length): a
// record longer than the request and this is refused unread.
constexpr std::size_t kReplyOverhead = 1024;

std::uint16_t portmapperPort() {
  const char* env = std::getenv("TQVISA_PMAP_PORT");
  if (env && *env) {
    char* end = nullptr;
    const long v = std::strtol(env, &end, 10);
    if (end && *end == '\0' && v > 0 && v < 65536) return static_cast<std::uint16_t>(v);
  }
  return PMAPPORT;
}

ViStatus deviceError(long err) {
  switch (err) {
    case VXI11_ERR_NONE: return VI_SUCCESS;
    case VXI11_ERR_IO_TIMEOUT: return VI_ERROR_TMO;
    case VXI11_ERR_LOCKED: return VI_ERROR_RSRC_LOCKED;
    case VXI11_ERR_NOT_SUPPORTED: return VI_ERROR_NSUP_OPER;
    case VXI11_ERR_ABORT: return VI_ERROR_ABORT;
    case VXI11_ERR_INVALID_LINK: return VI_ERROR_CONN_LOST;
    case VXI11_ERR_PARAMETER: return VI_ERROR_INV_PARAMETER;
    default: return VI_ERROR_IO;
  }
}

class Vxi11Backend final : public Backend {
 public:
  Vxi11Backend(std::unique_ptr<RpcStream> rpc, Device_Link lid, std::size_t maxRecv)
      : rpc_(std::move(rpc)), lid_(lid), maxRecv_(maxRecv ? maxRecv : 1024) {}

  ~Vxi11Backend() override {
    if (!lost_) {
      Device_Link lid = lid_;
      Device_Error resp{};
      rpc_->call(destroy_link, X(xdr_Device_Link), &lid, X(xdr_Device_Error), &resp, kDestroyMs);
    }
  }

  ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written,
                 const IoSettings& io) override {
    written = 0;
    if (lost_) return VI_ERROR_CONN_LOST;
    const Deadline deadline(io.timeoutMs);
    for (bool first = true; first || written < count; first = false) {
      if (!first && deadline.expired()) return VI_ERROR_TMO;
      const std::size_t n = std::min(count - written, maxRecv_);
      const bool last = written + n == count;
      const ViUInt32 left = deadline.leftMs();
      Device_WriteParms p{};
      p.lid = lid_;
      p.io_timeout = left;
      p.lock_timeout = 0;
      p.flags = (last && io.sendEnd) ? VXI11_FLAG_END : 0;
      p.data.data_len = static_cast<u_int>(n);
      p.data.data_val = const_cast<char*>(reinterpret_cast<const char*>(buf + written));
      Device_WriteResp resp{};
      if (const ViStatus st = callStatus(rpc_->call(device_write, X(xdr_Device_WriteParms), &p,
                                                    X(xdr_Device_WriteResp), &resp, rpcWait(left)));
          st != VI_SUCCESS)
        return st;
      if (resp.error != VXI11_ERR_NONE) return deviceError(resp.error);
      written += std::min<std::size_t>(resp.size, n);
      if (resp.size == 0 && n > 0) return VI_ERROR_IO;  // the device took nothing
    }
    return VI_SUCCESS;
  }

  ViStatus read(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings& io) override {
    got = 0;
    if (lost_) return VI_ERROR_CONN_LOST;
    // One deadline for the whole read: a device that sends a little at a time
    // without END cannot stretch it call by call, nor beyond one call when the
    // time-out is 0.
    const Deadline deadline(io.timeoutMs);
    int empty = 0;
    for (bool first = true; got < count; first = false) {
      if (!first && deadline.passesOver()) return VI_ERROR_TMO;
      const ViUInt32 left = deadline.leftMs();
      const std::size_t want = std::min<std::size_t>(count - got, 0x7FFFFFFF);
      Device_ReadParms p{};
      p.lid = lid_;
      p.requestSize = static_cast<u_long>(want);
      p.io_timeout = left;
      p.lock_timeout = 0;
      p.flags = io.termCharEnabled ? VXI11_FLAG_TERMCHRSET : 0;
      p.termChar = static_cast<char>(io.termChar);
      Device_ReadResp resp{};
      const ViStatus st = callStatus(rpc_->call(device_read, X(xdr_Device_ReadParms), &p,
                                                X(xdr_Device_ReadResp), &resp, rpcWait(left),
                                                want + kReplyOverhead));
      if (st != VI_SUCCESS) {
        xdr_free(X(xdr_Device_ReadResp), reinterpret_cast<char*>(&resp));
        return st;
      }
      // Never more than was asked for reaches the caller's buffer; a device that
      // sends more breaks the protocol, and the read fails.
      const bool tooMuch = resp.data.data_len > want;
      const std::size_t n = std::min<std::size_t>(resp.data.data_len, want);
      if (n) std::memcpy(buf + got, resp.data.data_val, n);
      got += n;
      const long err = resp.error;
      const long reason = resp.reason;
      xdr_free(X(xdr_Device_ReadResp), reinterpret_cast<char*>(&resp));
      if (tooMuch) return VI_ERROR_IO;
      if (err != VXI11_ERR_NONE) return deviceError(err);
      if (reason & VXI11_REASON_END) return VI_SUCCESS;
      if (reason & VXI11_REASON_CHR) return VI_SUCCESS_TERM_CHAR;
      if (n == 0 && (!(reason & VXI11_REASON_REQCNT) || ++empty >= kMaxEmptyReads)) return VI_ERROR_IO;
      if (n > 0) empty = 0;
    }
    return VI_SUCCESS_MAX_CNT;
  }

  ViStatus readStb(ViUInt16& stb, const IoSettings& io) override {
    if (lost_) return VI_ERROR_CONN_LOST;
    Device_GenericParms p = generic(io);
    Device_ReadStbResp resp{};
    if (const ViStatus st = callStatus(rpc_->call(device_readstb, X(xdr_Device_GenericParms), &p,
                                                  X(xdr_Device_ReadStbResp), &resp, rpcWait(io)));
        st != VI_SUCCESS)
      return st;
    if (resp.error != VXI11_ERR_NONE) return deviceError(resp.error);
    stb = resp.stb;
    return VI_SUCCESS;
  }

  // What a failed call left waits in the device, not on the connection (the rest
  // of a cut reply, the reply to a command it took late): the device clear of the
  // core channel drops it. A device that does not support device clear (error 8,
  // which the protocol allows) has its output read away instead.
  ViStatus discardInput(const IoSettings& io) override {
    const ViStatus st = deviceClear(io);
    return st == VI_ERROR_NSUP_OPER ? drainOutput(io) : st;
  }

  // A device without device clear still has its output emptied, so that nothing
  // it held answers a later query; the call reports that the clear itself is not
  // supported.
  ViStatus clear(const IoSettings& io) override {
    const ViStatus st = deviceClear(io);
    if (st == VI_ERROR_NSUP_OPER) drainOutput(io);
    return st;
  }

  ViStatus gpibControlRen(ViUInt16 mode, const IoSettings& io) override {
    if (lost_) return VI_ERROR_CONN_LOST;
    Device_GenericParms p = generic(io);
    Device_Error resp{};
    const bool local = mode == VI_GPIB_REN_DEASSERT || mode == VI_GPIB_REN_DEASSERT_GTL ||
                       mode == VI_GPIB_REN_ADDRESS_GTL;
    const clnt_stat cs = rpc_->call(local ? device_local : device_remote,
                                    X(xdr_Device_GenericParms), &p, X(xdr_Device_Error), &resp,
                                    rpcWait(io));
    if (const ViStatus st = callStatus(cs); st != VI_SUCCESS) return st;
    return deviceError(resp.error);
  }

 private:
  ViStatus deviceClear(const IoSettings& io) {
    if (lost_) return VI_ERROR_CONN_LOST;
    Device_GenericParms p = generic(io);
    Device_Error resp{};
    if (const ViStatus st = callStatus(rpc_->call(device_clear, X(xdr_Device_GenericParms), &p,
                                                  X(xdr_Device_Error), &resp, rpcWait(io)));
        st != VI_SUCCESS)
      return st;
    return deviceError(resp.error);
  }

  // Reads and drops what the device has to send, each read waiting kDrainReadMs,
  // until one brings nothing; VI_ERROR_TMO when the device still sends at the end
  // of the session time-out (bounded to kMinDrainMs..kMaxDrainMs).
  ViStatus drainOutput(const IoSettings& io) {
    const Deadline total(std::clamp(io.timeoutMs, kMinDrainMs, kMaxDrainMs));
    IoSettings shortRead = io;
    shortRead.termCharEnabled = false;
    shortRead.timeoutMs = kDrainReadMs;
    std::string sink(kDrainChunk, '\0');
    for (std::size_t drained = 0; drained <= kMaxDrained && !total.expired();) {
      std::size_t got = 0;
      const ViStatus st = read(reinterpret_cast<ViByte*>(sink.data()), sink.size(), got, shortRead);
      drained += got;
      if (st == VI_ERROR_TMO && got == 0) return VI_SUCCESS;  // nothing more comes
      if (st < VI_SUCCESS && st != VI_ERROR_TMO) return st;
    }
    return VI_ERROR_TMO;
  }

  static ViUInt32 rpcWait(ViUInt32 deviceMs) {
    if (deviceMs >= VI_TMO_INFINITE - kRpcMarginMs) return VI_TMO_INFINITE / 2;
    return deviceMs + kRpcMarginMs;
  }
  static ViUInt32 rpcWait(const IoSettings& io) { return rpcWait(io.timeoutMs); }

  Device_GenericParms generic(const IoSettings& io) const {
    Device_GenericParms p{};
    p.lid = lid_;
    p.flags = 0;
    p.lock_timeout = 0;
    p.io_timeout = io.timeoutMs;
    return p;
  }

  ViStatus callStatus(clnt_stat cs) {
    switch (cs) {
      case RPC_SUCCESS: return VI_SUCCESS;
      case RPC_TIMEDOUT: return VI_ERROR_TMO;
      case RPC_CANTSEND:
      case RPC_CANTRECV:
        lost_ = true;
        return VI_ERROR_CONN_LOST;
      default: return VI_ERROR_IO;
    }
  }

  std::unique_ptr<RpcStream> rpc_;
  Device_Link lid_;
  std::size_t maxRecv_;
  bool lost_ = false;
};

// Asks the portmapper at addr for the TCP port of the core channel, within the
// deadline; 0 when none.
std::uint16_t lookUpCorePort(const sockaddr_in& addr, const Deadline& deadline) {
  Fd fd;
  if (connectTcp(addr, portmapperPort(), deadline.leftMs(), fd) != VI_SUCCESS) return 0;
  RpcStream pm(std::move(fd), PMAPPROG, PMAPVERS);
  pmap parms{};
  parms.pm_prog = DEVICE_CORE;
  parms.pm_vers = DEVICE_CORE_VERSION;
  parms.pm_prot = IPPROTO_TCP;
  parms.pm_port = 0;
  u_long port = 0;
  const clnt_stat cs =
      pm.call(PMAPPROC_GETPORT, X(xdr_pmap), &parms, X(xdr_u_long), &port, deadline.leftMs());
  if (cs != RPC_SUCCESS || port == 0 || port > 65535) return 0;
  return static_cast<std::uint16_t>(port);
}

}  // namespace

// connectMs bounds the whole opening: the portmapper, the connection and the
// link, each in the time the steps before it left.
ViStatus openVxi11(const Resource& r, ViUInt32 connectMs, std::unique_ptr<Backend>& out) {
  const Deadline deadline(std::max<ViUInt32>(connectMs, 1));
  sockaddr_in addr{};
  if (!resolveHost(r.host, addr)) return VI_ERROR_RSRC_NFOUND;
  const std::uint16_t corePort = lookUpCorePort(addr, deadline);
  if (corePort == 0 || deadline.expired()) return VI_ERROR_RSRC_NFOUND;
  Fd fd;
  if (connectTcp(addr, corePort, deadline.leftMs(), fd) != VI_SUCCESS || deadline.expired())
    return VI_ERROR_RSRC_NFOUND;
  auto rpc = std::make_unique<RpcStream>(std::move(fd), DEVICE_CORE, DEVICE_CORE_VERSION);

  std::string device = r.deviceName;
  Create_LinkParms p{};
  p.clientId = 0x7471;
  p.lockDevice = 0;
  p.lock_timeout = 0;
  p.device = device.data();
  Create_LinkResp resp{};
  if (rpc->call(create_link, X(xdr_Create_LinkParms), &p, X(xdr_Create_LinkResp), &resp,
                deadline.leftMs()) != RPC_SUCCESS)
    return VI_ERROR_RSRC_NFOUND;
  if (resp.error != VXI11_ERR_NONE) return VI_ERROR_RSRC_NFOUND;
  out = std::make_unique<Vxi11Backend>(std::move(rpc), resp.lid, resp.maxRecvSize);
  return VI_SUCCESS;
}

}  // namespace visa::detail
