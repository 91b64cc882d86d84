// tqsimd: serves one simulated bench on loopback addresses.
//
//   tqsimd [--bench demo|<file>|<inline text>] [--pmap-port N] [--log FILE] [<bench file>]
//
// Listens on 127.0.0.1 (and on every other 127.x.y.z address the bench names):
// a port mapper at --pmap-port (0, the default, picks a free port; 111 needs root),
// the VXI-11 core channel, each TCPIP::<host>::<port>::SOCKET instrument on its port
// (0: a free one) and each ASRLn::INSTR instrument on a pseudo-terminal. Prints one
// line per listener, then "ready":
//   pmap <addr> <port>
//   vxi11 <port>
//   socket <key> <port>
//   pty <key> <slave path>
// Control lines on standard input, each answered "ok" or "error <reason>":
//   fault <resource> kind=... [after=N] [ms=N]     (kind=none or "off" clears)
//   dut ... | noise ... | floor ... | tolerance ... | latency ...
//   quit
// Exits cleanly on SIGTERM or SIGINT, at "quit", and when standard input closes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "listeners.h"
#include "server.h"
#include "sim/bench_text.h"

using namespace simserver;

namespace {

int gWake[2] = {-1, -1};

void onSignal(int) {
  char c = 1;
  ssize_t ignored = ::write(gWake[1], &c, 1);
  (void)ignored;
}

void usage() {
  std::fprintf(stderr, "usage: tqsimd [--bench demo|FILE|TEXT] [--pmap-port N] [--log FILE] [BENCH-FILE]\n");
}

bool isLoopbackLiteral(const std::string& host) {
  in_addr a{};
  return ::inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

std::string servedAddr(const std::string& host) {
  if (isLoopbackLiteral(host)) return host;
  return "127.0.0.1";
}

std::vector<std::string> parts(const std::string& key) {
  std::vector<std::string> p;
  std::size_t pos = 0;
  for (;;) {
    std::size_t n = key.find("::", pos);
    p.push_back(key.substr(pos, n == std::string::npos ? std::string::npos : n - pos));
    if (n == std::string::npos) return p;
    pos = n + 2;
  }
}

std::string control(Server& s, const std::string& line) {
  std::vector<std::string_view> w = sim::splitWords(line);
  if (w.empty()) return "ok";
  try {
    if (w[0] == "fault") {
      std::string_view rest = std::string_view(line).substr(line.find("fault") + 5);
      s.faults().set(sim::parseFault(rest));
      return "ok";
    }
    if (w[0] == "quit") {
      s.stop();
      return "ok";
    }
    if (w[0] == "dut" || w[0] == "noise" || w[0] == "floor" || w[0] == "tolerance" || w[0] == "latency") {
      std::lock_guard lk(s.benchMutex());
      s.bench().configure(line);
      return "ok";
    }
    return "error unknown command \"" + std::string(w[0]) + "\"";
  } catch (const std::exception& e) {
    return std::string("error ") + e.what();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string benchArg = "demo", logPath;
  int pmapPort = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--bench") benchArg = value();
    else if (a == "--pmap-port") pmapPort = std::atoi(value().c_str());
    else if (a == "--log") logPath = value();
    else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else if (!a.empty() && a[0] != '-') benchArg = a;
    else {
      usage();
      return 2;
    }
  }
  if (pmapPort < 0 || pmapPort > 65535) {
    std::fprintf(stderr, "tqsimd: bad port mapper port\n");
    return 2;
  }

  sim::Bench& bench = sim::processBench();
  sim::Faults& faults = sim::processFaults();
  sim::BenchDesc spec;
  try {
    spec = sim::parseBenchDesc(sim::resolveBenchText(benchArg));
    sim::applyBenchDesc(spec, bench, faults);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tqsimd: bench: %s\n", e.what());
    return 2;
  }

  if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction sa{};
  sa.sa_handler = onSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  Server server(bench, faults);
  if (!logPath.empty() && !server.openLog(logPath)) {
    std::fprintf(stderr, "tqsimd: cannot write log %s\n", logPath.c_str());
    return 2;
  }

  // Addresses for the port mapper and VXI-11, sockets and ptys, from the bench.
  std::set<std::string> vxiAddrs{"127.0.0.1"};
  struct SocketItem {
    std::string key, addr;
    int port;
  };
  std::vector<SocketItem> sockets;
  std::vector<std::string> ptys;
  for (const auto& in : spec.instruments) {
    std::vector<std::string> p = parts(in.address);
    if (p[0] == "TCPIP" && p.back() == "SOCKET") {
      std::string host = p[1] == "LOCALHOST" ? "127.0.0.1" : p[1];
      sockets.push_back({in.address, servedAddr(host), std::atoi(p[2].c_str())});
    } else if (p[0] == "TCPIP") {
      if (p[1] == "LOCALHOST") continue;
      vxiAddrs.insert(servedAddr(p[1]));
    } else if (p[0].rfind("ASRL", 0) == 0) {
      ptys.push_back(in.address);
    }
  }

  std::vector<int> fds;
  auto failed = [&](const std::string& what) {
    std::fprintf(stderr, "tqsimd: cannot listen: %s: %s\n", what.c_str(), std::strerror(errno));
    for (int fd : fds) ::close(fd);
    return 1;
  };
  // VXI-11 core channel: one port number on every address.
  int vxiPort = 0;
  std::vector<int> vxiFds;
  for (const auto& addr : vxiAddrs) {
    int fd = listenTcp(addr, vxiPort);
    if (fd < 0) return failed("vxi11 " + addr);
    fds.push_back(fd);
    vxiFds.push_back(fd);
    vxiPort = localPort(fd);
  }
  setVxi11Port(vxiPort);
  // Port mapper, TCP and UDP, one port number on every address.
  std::vector<int> pmapTcp, pmapUdp;
  for (const auto& addr : vxiAddrs) {
    int fd = listenTcp(addr, pmapPort);
    if (fd < 0) return failed("pmap " + addr);
    fds.push_back(fd);
    pmapTcp.push_back(fd);
    pmapPort = localPort(fd);
    int u = bindUdp(addr, pmapPort);
    if (u < 0) return failed("pmap udp " + addr);
    fds.push_back(u);
    pmapUdp.push_back(u);
  }
  setPmapPort(pmapPort);
  std::vector<std::pair<int, std::string>> socketFds;
  for (auto& so : sockets) {
    int fd = listenTcp(so.addr, so.port);
    if (fd < 0) return failed("socket " + so.key);
    fds.push_back(fd);
    so.port = localPort(fd);
    socketFds.emplace_back(fd, so.key);
  }
  struct PtyItem {
    int master, slave;
    std::string key, path;
  };
  std::vector<PtyItem> ptyItems;
  for (const auto& key : ptys) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return failed("pty " + key);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ptyItems.push_back({master, slave, key, name});
  }

  for (const auto& addr : vxiAddrs) std::printf("pmap %s %d\n", addr.c_str(), pmapPort);
  std::printf("vxi11 %d\n", vxiPort);
  for (const auto& so : sockets) std::printf("socket %s %d\n", so.key.c_str(), so.port);
  for (const auto& p : ptyItems) std::printf("pty %s %s\n", p.key.c_str(), p.path.c_str());

  for (int fd : vxiFds) server.spawn([&server, fd] { acceptLoop(server, fd, serveVxi11, {}); });
  for (int fd : pmapTcp) server.spawn([&server, fd] { acceptLoop(server, fd, servePortmapTcp, {}); });
  for (int fd : pmapUdp) server.spawn([&server, fd] { portmapUdpLoop(server, fd); });
  for (const auto& [fd, key] : socketFds) {
    int lfd = fd;
    std::string k = key;
    server.spawn([&server, lfd, k] { acceptLoop(server, lfd, serveSocket, k); });
  }
  for (const auto& p : ptyItems) {
    PtyItem item = p;
    server.spawn([&server, item] { servePty(server, item.master, item.slave, item.key); });
  }
  std::printf("ready\n");
  std::fflush(stdout);

  // Control lines until stdin closes, a signal, or "quit".
  std::string line;
  bool stdinOpen = true;
  while (!server.stopping()) {
    pollfd p[2] = {{stdinOpen ? 0 : -1, POLLIN, 0}, {gWake[0], POLLIN, 0}};
    if (::poll(p, 2, 200) <= 0) continue;
    if (p[1].revents) break;
    if (p[0].revents) {
      char buf[1024];
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
      for (std::size_t lf; (lf = line.find('\n')) != std::string::npos;) {
        std::string cmd = line.substr(0, lf);
        line.erase(0, lf + 1);
        if (!cmd.empty() && cmd.back() == '\r') cmd.pop_back();
        std::string answer = control(server, cmd);
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
      }
    }
  }
  server.stop();
  server.joinAll();
  for (int fd : fds) ::close(fd);
  return 0;
}
