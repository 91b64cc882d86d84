// tqsimd over long runs: a run of short connections keeps its memory flat and a
// burst of them is taken at once, the port mapper lists itself as standard
// port-mapper tools expect, and an instrument whose reply never ends does not fill
// the command log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <rpc/pmap_clnt.h>
#include <rpc/pmap_prot.h>
#include <rpc/rpc.h>
#include <rpc/rpcb_prot.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/server_process.h"
#include "temp_dir.h"
#include "visa/visa.h"

namespace {

constexpr const char* kBench =
    "instrument TCPIP::127.0.0.1::INSTR type=45 role=analyzer\n"
    "instrument TCPIP::127.0.0.1::0::SOCKET type=45\n";

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::size_t mappings(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::size_t n = 0;
  for (std::string l; std::getline(in, l);) ++n;
  return n;
}

void putU32(std::string& s, std::uint32_t v) {
  for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
}

// One port-mapper NULL call on its own TCP connection, answered before it closes.
bool nullCallOnNewConnection(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a = loopback(port);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (ok) {
    std::string call;
    putU32(call, 0x80000000u | 40);  // record mark: last fragment, 40 bytes
    for (std::uint32_t w : {7u, 0u, 2u, 100000u, 2u, 0u, 0u, 0u, 0u, 0u}) putU32(call, w);
    ok = ::send(fd, call.data(), call.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(call.size());
  }
  if (ok) {
    // mark + xid, reply, accepted, verifier (2 words), success
    char reply[28];
    std::size_t got = 0;
    while (ok && got < sizeof reply) {
      ssize_t r = ::recv(fd, reply + got, sizeof reply - got, 0);
      ok = r > 0;
      if (ok) got += static_cast<std::size_t>(r);
    }
  }
  ::close(fd);
  return ok;
}

TEST(SimServerResources, ConnectionsInARowKeepMemoryFlat) {
  sim::ServerProcess srv(kBench, false);
  ASSERT_TRUE(srv.ok()) << srv.error();
  // Warm up, so that thread stacks the C library keeps for reuse are there already.
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(nullCallOnNewConnection(srv.pmapPort()));
  const std::size_t before = mappings(srv.pid());
  ASSERT_GT(before, 0u);
  constexpr int kConnections = 1500;
  for (int i = 0; i < kConnections; ++i) ASSERT_TRUE(nullCallOnNewConnection(srv.pmapPort())) << i;
  const std::size_t after = mappings(srv.pid());
  // A thread kept after its connection ended holds its stack and guard page: two
  // mappings each, 3000 for this run.
  EXPECT_LT(after, before + 200) << "before " << before << " after " << after;
}

// The XDR routines under the one pointer type clnt_call takes.
template <class F>
xdrproc_t xdr(F f) {
  return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(f));
}

struct Mapping {
  unsigned long prog, vers, prot, port;
  bool operator==(const Mapping&) const = default;
};

TEST(SimServerResources, PortMapperListsItselfAndTheCoreChannel) {
  sim::ServerProcess srv(kBench, false);
  ASSERT_TRUE(srv.ok()) << srv.error();
  const unsigned long pmapPort = static_cast<unsigned long>(srv.pmapPort());
  const unsigned long core = static_cast<unsigned long>(srv.vxi11Port());
  timeval wait{5, 0};

  sockaddr_in addr = loopback(srv.pmapPort());
  int sock = RPC_ANYSOCK;
  CLIENT* tcp = clnttcp_create(&addr, PMAPPROG, PMAPVERS, &sock, 0, 0);
  ASSERT_NE(tcp, nullptr) << clnt_spcreateerror("tcp");

  pmaplist* list = nullptr;
  ASSERT_EQ(clnt_call(tcp, PMAPPROC_DUMP, xdr(xdr_void), nullptr,
                      xdr(xdr_pmaplist), reinterpret_cast<caddr_t>(&list), wait),
            RPC_SUCCESS);
  std::vector<Mapping> got;
  for (pmaplist* p = list; p; p = p->pml_next)
    got.push_back({p->pml_map.pm_prog, p->pml_map.pm_vers, p->pml_map.pm_prot, p->pml_map.pm_port});
  xdr_free(xdr(xdr_pmaplist), reinterpret_cast<char*>(&list));
  const std::vector<Mapping> want = {
      {100000, 4, 6, pmapPort}, {100000, 3, 6, pmapPort}, {100000, 2, 6, pmapPort},  {100000, 4, 17, pmapPort},
      {100000, 3, 17, pmapPort}, {100000, 2, 17, pmapPort}, {0x0607AF, 1, 6, core},
  };
  EXPECT_EQ(got, want);

  struct Ask {
    unsigned long prog, vers, prot, port;
  };
  const Ask asks[] = {
      {100000, 2, IPPROTO_TCP, pmapPort}, {100000, 2, IPPROTO_UDP, pmapPort}, {0x0607AF, 1, IPPROTO_TCP, core},
      {0x0607AF, 1, IPPROTO_UDP, 0},  {100003, 3, IPPROTO_TCP, 0},
  };
  for (const Ask& a : asks) {
    SCOPED_TRACE(std::to_string(a.prog) + " " + std::to_string(a.prot));
    struct pmap parms{a.prog, a.vers, a.prot, 0};
    unsigned long port = 12345;
    ASSERT_EQ(clnt_call(tcp, PMAPPROC_GETPORT, xdr(xdr_pmap), reinterpret_cast<caddr_t>(&parms),
                        xdr(xdr_u_long), reinterpret_cast<caddr_t>(&port), wait),
              RPC_SUCCESS);
    EXPECT_EQ(port, a.port);
  }
  clnt_destroy(tcp);

  // The same question over UDP.
  sockaddr_in uaddr = loopback(srv.pmapPort());
  int usock = RPC_ANYSOCK;
  timeval retry{1, 0};
  CLIENT* udp = clntudp_create(&uaddr, PMAPPROG, PMAPVERS, retry, &usock);
  ASSERT_NE(udp, nullptr) << clnt_spcreateerror("udp");
  struct pmap parms{PMAPPROG, PMAPVERS, IPPROTO_UDP, 0};
  unsigned long port = 0;
  ASSERT_EQ(clnt_call(udp, PMAPPROC_GETPORT, xdr(xdr_pmap), reinterpret_cast<caddr_t>(&parms),
                      xdr(xdr_u_long), reinterpret_cast<caddr_t>(&port), wait),
            RPC_SUCCESS);
  EXPECT_EQ(port, pmapPort);
  clnt_destroy(udp);
}

// Versions 3 and 4 are listed in the table of mappings, so they answer its dump too
// (rpcbind's DUMP, what "rpcinfo -s" asks for): every mapping with its transport and
// universal address.
TEST(SimServerResources, PortMapperDumpsItsTableInEveryVersionItLists) {
  sim::ServerProcess srv(kBench, false);
  ASSERT_TRUE(srv.ok()) << srv.error();
  auto uaddr = [](int port) {
    return "127.0.0.1." + std::to_string(port >> 8) + "." + std::to_string(port & 0xFF);
  };
  const std::string self = uaddr(srv.pmapPort()), core = uaddr(srv.vxi11Port());
  struct Entry {
    unsigned long prog, vers;
    std::string netid, addr;
    bool operator==(const Entry&) const = default;
  };
  const std::vector<Entry> want = {
      {100000, 4, "tcp", self}, {100000, 3, "tcp", self}, {100000, 2, "tcp", self},
      {100000, 4, "udp", self}, {100000, 3, "udp", self}, {100000, 2, "udp", self},
      {0x0607AF, 1, "tcp", core},
  };
  timeval wait{5, 0};
  for (unsigned long vers : {3ul, 4ul}) {
    for (bool udp : {false, true}) {
      SCOPED_TRACE("version " + std::to_string(vers) + (udp ? " udp" : " tcp"));
      sockaddr_in addr = loopback(srv.pmapPort());
      int sock = RPC_ANYSOCK;
      timeval retry{1, 0};
      CLIENT* c = udp ? clntudp_create(&addr, PMAPPROG, vers, retry, &sock)
                      : clnttcp_create(&addr, PMAPPROG, vers, &sock, 0, 0);
      ASSERT_NE(c, nullptr) << clnt_spcreateerror("create");
      rpcblist_ptr list = nullptr;
      ASSERT_EQ(clnt_call(c, RPCBPROC_DUMP, xdr(xdr_void), nullptr, xdr(xdr_rpcblist_ptr),
                          reinterpret_cast<caddr_t>(&list), wait),
                RPC_SUCCESS);
      std::vector<Entry> got;
      for (rpcblist_ptr p = list; p; p = p->rpcb_next) {
        got.push_back({p->rpcb_map.r_prog, p->rpcb_map.r_vers, p->rpcb_map.r_netid, p->rpcb_map.r_addr});
        EXPECT_NE(std::string(p->rpcb_map.r_owner), "");
      }
      xdr_free(xdr(xdr_rpcblist_ptr), reinterpret_cast<char*>(&list));
      EXPECT_EQ(got, want);
      clnt_destroy(c);
    }
  }
}

// A burst of connections is taken at once: none waits for its connection request to
// be sent again, which the system does only after a second.
TEST(SimServerResources, ABurstOfConnectionsIsTakenAtOnce) {
  sim::ServerProcess srv(kBench, false);
  ASSERT_TRUE(srv.ok()) << srv.error();
  constexpr int kBurst = 200;
  std::vector<int> fds;
  for (int i = 0; i < kBurst; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
    sockaddr_in a = loopback(srv.pmapPort());
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << i;
  }
  // A request the server had no room for is sent again after 1 s; half of that
  // is the bound.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  std::vector<bool> done(fds.size(), false);
  int connected = 0;
  while (connected < kBurst && std::chrono::steady_clock::now() < until) {
    std::vector<pollfd> p;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (!done[i]) {
        p.push_back({fds[i], POLLOUT, 0});
        which.push_back(i);
      }
    if (::poll(p.data(), p.size(), 20) <= 0) continue;
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (!(p[k].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(p[k].fd, SOL_SOCKET, SO_ERROR, &err, &len);
      EXPECT_EQ(err, 0) << which[k];
      done[which[k]] = true;
      ++connected;
    }
  }
  for (int fd : fds) ::close(fd);
  EXPECT_EQ(connected, kBurst);
}

TEST(SimServerResources, EndlessReplyKeepsTheLogShort) {
  using namespace visa;
  sim::ServerProcess srv(kBench);
  ASSERT_TRUE(srv.ok()) << srv.error();
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NULL, 0, &vi), VI_SUCCESS);
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000);
  ASSERT_TRUE(srv.control("fault TCPIP::127.0.0.1::INSTR kind=endless"));
  ASSERT_EQ(viPrintf(vi, "*IDN?\n"), VI_SUCCESS);
  std::vector<unsigned char> buf(65536);
  constexpr int kReads = 200;
  std::uint64_t total = 0;
  for (int i = 0; i < kReads; ++i) {
    ViUInt32 got = 0;
    ASSERT_EQ(viRead(vi, buf.data(), static_cast<ViUInt32>(buf.size()), &got), VI_SUCCESS_MAX_CNT) << i;
    total += got;
  }
  EXPECT_GE(total, 200u * 64u);
  ASSERT_TRUE(srv.control("fault TCPIP::127.0.0.1::INSTR off"));
  ASSERT_EQ(viPrintf(vi, "*CLS\n"), VI_SUCCESS);  // the next command closes the count
  viClose(vi);
  viClose(rm);

  std::size_t bytes = 0;
  bool counted = false;
  const std::string count = "TCPIP::127.0.0.1::INSTR R+ " + std::to_string(kReads) + " reads, " +
                            std::to_string(total) + " bytes in all";
  for (const auto& l : srv.log()) {
    bytes += l.size() + 1;
    if (l == count) counted = true;
  }
  EXPECT_TRUE(counted) << count;
  EXPECT_LT(bytes, 8192u);  // every reply byte logged would be at least `total`
}

// The same over a raw socket: the server sends as fast as the client reads.
TEST(SimServerResources, EndlessReplyOnASocketKeepsTheLogShort) {
  sim::ServerProcess srv(kBench);
  ASSERT_TRUE(srv.ok()) << srv.error();
  const std::string key = "TCPIP::127.0.0.1::0::SOCKET";
  ASSERT_TRUE(srv.control("fault " + key + " kind=endless"));
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a = loopback(srv.socketPort(key));
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::send(fd, "*IDN?\n", 6, MSG_NOSIGNAL), 6);
  std::vector<char> buf(65536);
  std::size_t total = 0;
  while (total < (4u << 20)) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 5000), 0);
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    ASSERT_GT(n, 0);
    total += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The server logs the count when it finds the connection gone.
  bool counted = false, gone = false;
  std::size_t bytes = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gone && std::chrono::steady_clock::now() < until) {
    counted = false;
    bytes = 0;
    for (const auto& l : srv.log()) {
      bytes += l.size() + 1;
      if (l.rfind(key + " R+ ", 0) == 0) counted = true;
      if (l == key + " DISCONNECT") gone = true;
    }
    if (!gone) ::usleep(50000);
  }
  ASSERT_TRUE(gone);
  EXPECT_TRUE(counted);
  EXPECT_LT(bytes, 8192u);  // every reply byte logged would be more than 4 MB
}

// A server started without its command log says so when the log is read, rather
// than showing an empty one as if nothing had been sent.
TEST(SimServerResources, ALogNotKeptIsRefusedWhenRead) {
  sim::ServerProcess srv(kBench, false);
  ASSERT_TRUE(srv.ok()) << srv.error();
  EXPECT_THROW(srv.log(), std::logic_error);
  EXPECT_THROW(srv.received("TCPIP::127.0.0.1::INSTR"), std::logic_error);
}

}  // namespace

// The server's scratch folder (its bench file and log) is made under TMPDIR, where
// the caller keeps its temporary files, and goes when the server ends.
TEST(SimServerResources, ScratchFolderIsMadeUnderTmpdirAndRemoved) {
  const std::string outer = testtmp::make("tqsimd-tmpdir-");
  ASSERT_FALSE(outer.empty());
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", outer.c_str(), 1);
  std::vector<std::string> inside;
  {
    sim::ServerProcess srv(kBench);
    ASSERT_TRUE(srv.ok()) << srv.error();
    for (const auto& e : std::filesystem::directory_iterator(outer))
      inside.push_back(e.path().filename().string());
  }
  const bool emptyAfter = std::filesystem::is_empty(outer);
  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  std::filesystem::remove_all(outer);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].rfind("tqsimd-", 0), 0u) << inside[0];
  EXPECT_TRUE(emptyAfter);
}
