// The port mapper of tqsimd (program 100000): version 2 GETPORT and DUMP, versions
// 3 and 4 (rpcbind) GETADDR and DUMP, over TCP and UDP. It knows two programs:
// itself (versions 2 to 4, TCP and UDP, at its own port) and the VXI-11 core
// channel (version 1, TCP).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>

#include "listeners.h"
#include "rpc.h"

namespace simserver {

namespace {

constexpr std::uint32_t kPmapProg = 100000;
constexpr std::uint32_t kCoreProg = 0x0607AF;
constexpr std::uint32_t kTcp = 6, kUdp = 17;
std::atomic<int> gVxiPort{0};
std::atomic<int> gPmapPort{0};

struct Mapping {
  std::uint32_t prog, vers, prot;
  bool self;  // at the port mapper's port, else at the VXI-11 port
};
constexpr Mapping kMappings[] = {
    {kPmapProg, 4, kTcp, true}, {kPmapProg, 3, kTcp, true}, {kPmapProg, 2, kTcp, true},
    {kPmapProg, 4, kUdp, true}, {kPmapProg, 3, kUdp, true}, {kPmapProg, 2, kUdp, true},
    {kCoreProg, 1, kTcp, false},
};

std::uint32_t portOf(const Mapping& m) {
  return static_cast<std::uint32_t>(m.self ? gPmapPort.load() : gVxiPort.load());
}

// Port of a registered program, 0 when none.
std::uint32_t lookup(std::uint32_t prog, std::uint32_t vers, std::uint32_t prot) {
  for (const Mapping& m : kMappings)
    if (m.prog == prog && m.vers == vers && m.prot == prot) return portOf(m);
  return 0;
}

// Universal address of a port on the local address: "h1.h2.h3.h4.p1.p2".
std::string universalAddr(const std::string& local, std::uint32_t port) {
  return local + "." + std::to_string(port >> 8) + "." + std::to_string(port & 0xFF);
}

std::string answer(const std::string& body, const std::string& local) {
  RpcCall call;
  ParseResult pr = parseCall(body, call);
  if (pr == ParseResult::NotACall) return {};
  if (pr == ParseResult::RpcMismatch) return rpcMismatchReply(call.xid);
  if (call.prog != kPmapProg) return acceptedReply(call.xid, AcceptStat::ProgUnavail);
  if (call.vers < 2 || call.vers > 4) return acceptedReply(call.xid, AcceptStat::ProgMismatch, {}, 2, 4);
  XdrIn& in = call.args;
  XdrOut out;
  if (call.proc == 0) return acceptedReply(call.xid, AcceptStat::Success);
  if (call.vers == 2 && call.proc == 3) {  // GETPORT(prog, vers, prot, port)
    std::uint32_t prog = in.u32(), vers = in.u32(), prot = in.u32();
    in.u32();
    if (!in.ok()) return acceptedReply(call.xid, AcceptStat::GarbageArgs);
    out.u32(lookup(prog, vers, prot));
    return acceptedReply(call.xid, AcceptStat::Success, out.bytes());
  }
  if (call.vers == 2 && call.proc == 4) {  // DUMP
    for (const Mapping& m : kMappings) {
      out.u32(1);  // an entry follows
      out.u32(m.prog);
      out.u32(m.vers);
      out.u32(m.prot);
      out.u32(portOf(m));
    }
    out.u32(0);
    return acceptedReply(call.xid, AcceptStat::Success, out.bytes());
  }
  if (call.vers >= 3 && call.proc == 3) {  // GETADDR(prog, vers, netid, addr, owner)
    std::uint32_t prog = in.u32(), vers = in.u32();
    std::string netid(in.opaque(64));
    in.opaque(128);
    in.opaque(128);
    if (!in.ok()) return acceptedReply(call.xid, AcceptStat::GarbageArgs);
    std::string uaddr;
    const std::uint32_t port = lookup(prog, vers, netid == "udp" ? kUdp : kTcp);
    if (port != 0 && (netid == "tcp" || netid == "udp" || netid.empty())) uaddr = universalAddr(local, port);
    out.str(uaddr);
    return acceptedReply(call.xid, AcceptStat::Success, out.bytes());
  }
  if (call.vers >= 3 && call.proc == 4) {  // DUMP: (prog, vers, netid, addr, owner) each
    for (const Mapping& m : kMappings) {
      out.u32(1);  // an entry follows
      out.u32(m.prog);
      out.u32(m.vers);
      out.str(m.prot == kUdp ? "udp" : "tcp");
      out.str(universalAddr(local, portOf(m)));
      out.str("unknown");  // what rpcbind reports for mappings of no known owner
    }
    out.u32(0);
    return acceptedReply(call.xid, AcceptStat::Success, out.bytes());
  }
  return acceptedReply(call.xid, AcceptStat::ProcUnavail);
}

}  // namespace

void setVxi11Port(int port) { gVxiPort.store(port); }
void setPmapPort(int port) { gPmapPort.store(port); }

void servePortmapTcp(Server& s, int fd, const std::string&) {
  const std::string local = localAddr(fd);
  std::string rec;
  RecordReader reader(fd);
  while (reader.next(rec, 65536, s.stopFlag()) == RecordResult::Ok) {
    std::string reply = answer(rec, local);
    if (!reply.empty() && !writeRecord(fd, reply)) break;
  }
}

void portmapUdpLoop(Server& s, int fd) {
  const std::string local = localAddr(fd);
  char buf[9000];
  while (!s.stopping()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) continue;
    std::string reply = answer(std::string(buf, static_cast<std::size_t>(n)), local);
    if (!reply.empty())
      ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
  }
}

}  // namespace simserver
