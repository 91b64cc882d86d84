// "*IDN?" query round trips over VXI-11 and over a raw socket, both on loopback,
// and the bare TCP round trip of a message of the same size measured in the same
// run. The VXI-11 query is two RPC round trips (device_write, device_read); the
// counter "ratio" of BM_Vxi11VersusTcpOneCpu, the headline figure, is its cost over
// twice the TCP round trip, all threads on one CPU.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "visa/visa.h"
#include "vxi11_test_server.h"

using namespace visa;

namespace {

// Size of one VXI-11 device_write call with "*IDN?\n" on the wire (record mark,
// RPC call header, parameters) is about 64 bytes; the replies are of that order.
constexpr std::size_t kMessage = 64;

class EchoServer {
 public:
  EchoServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      char buf[4096];
      for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        if (::send(fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
      }
      ::close(fd);
    });
  }
  ~EchoServer() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    thread_.join();
  }
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int listen_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

class EchoClient {
 public:
  explicit EchoClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~EchoClient() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
  }
  EchoClient(const EchoClient&) = delete;
  EchoClient& operator=(const EchoClient&) = delete;
  bool roundTrip(std::size_t size) {
    std::string out(size, 'x');
    if (::send(fd_, out.data(), size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) return false;
    std::size_t got = 0;
    char buf[4096];
    while (got < size) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
};

void BM_TcpRoundTrip(benchmark::State& state) {
  EchoServer server;
  EchoClient client(server.port());
  const auto size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state)
    if (!client.roundTrip(size)) state.SkipWithError("echo failed");
}

struct Vxi11Bench {
  tqtest::Vxi11TestServer server;
  ViSession rm = 0, vi = 0;
  bool ok = false;
  Vxi11Bench() {
    ::setenv("TQVISA_LIBRARY", "none", 1);
    ::setenv("TQVISA_PMAP_PORT", std::to_string(server.portmapperPort()).c_str(), 1);
    ok = viOpenDefaultRM(&rm) == VI_SUCCESS &&
         viOpen(rm, "TCPIP::127.0.0.1::INSTR", VI_NO_LOCK, 0, &vi) == VI_SUCCESS;
  }
  ~Vxi11Bench() { viClose(rm); }
  bool query() {
    char idn[101];
    return viQueryf(vi, "*IDN?\n", "%100c", idn) == VI_SUCCESS;
  }
};

void BM_Vxi11Query(benchmark::State& state) {
  Vxi11Bench b;
  if (!b.ok) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state)
    if (!b.query()) state.SkipWithError("query failed");
}

void BM_SocketQuery(benchmark::State& state) {
  ::setenv("TQVISA_LIBRARY", "none", 1);
  LoopbackServer server([](const std::string& line, int fd) {
    if (line == "*IDN?") sendAll(fd, "TQ,SOCKET,1,1.0\n");
    return true;
  });
  ViSession rm = 0, vi = 0;
  if (viOpenDefaultRM(&rm) != VI_SUCCESS ||
      viOpen(rm, server.resource().c_str(), VI_NO_LOCK, 0, &vi) != VI_SUCCESS ||
      viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE) != VI_SUCCESS) {
    state.SkipWithError("open failed");
    return;
  }
  char idn[101];
  for (auto _ : state)
    if (viQueryf(vi, "*IDN?\n", "%100c", idn) != VI_SUCCESS) state.SkipWithError("query failed");
  viClose(rm);
}

// Both measured in one loop, in alternating blocks of kBlock calls, so that machine
// load hits both alike while each path stays warm within its block. Each pair of
// blocks (their order alternating) gives one ratio; the counter "ratio" is the
// median of those, which a block slowed by another process (a compiler taking the
// CPU for a time slice) does not move. "ratio_of_sums" is the total VXI-11 time over
// twice the total TCP time, which such a block does move. The times per call
// ("vxi11_query_us", "tcp_rtt_us") are medians over the blocks as well.
constexpr int kBlock = 16;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

void versusTcp(benchmark::State& state) {
  Vxi11Bench b;
  EchoServer echo;
  EchoClient client(echo.port());
  if (!b.ok) {
    state.SkipWithError("open failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto vxiBlock = [&] {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      if (!b.query()) state.SkipWithError("query failed");
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  const auto tcpBlock = [&] {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBlock; ++i)
      if (!client.roundTrip(kMessage)) state.SkipWithError("echo failed");
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  double vxiNs = 0, tcpNs = 0;
  std::vector<double> ratios, vxiUs, tcpUs;
  bool vxiFirst = true;
  for (auto _ : state) {
    double v = 0, t = 0;
    if (vxiFirst) {
      v = vxiBlock();
      t = tcpBlock();
    } else {
      t = tcpBlock();
      v = vxiBlock();
    }
    vxiFirst = !vxiFirst;
    vxiNs += v;
    tcpNs += t;
    if (t > 0) ratios.push_back(v / (2.0 * t));
    vxiUs.push_back(v / kBlock / 1000.0);
    tcpUs.push_back(t / kBlock / 1000.0);
  }
  state.counters["vxi11_query_us"] = median(vxiUs);
  state.counters["tcp_rtt_us"] = median(tcpUs);
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_of_sums"] = tcpNs > 0 ? vxiNs / (2.0 * tcpNs) : 0.0;
}

// The client and both servers on one CPU (threads take the affinity of the thread
// that creates them): what each path costs to process, apart from where the
// scheduler places the threads and what waking a thread on another CPU costs,
// which vary from run to run with the machine's load and idle states. This is the
// headline comparison.
void BM_Vxi11VersusTcpOneCpu(benchmark::State& state) {
  cpu_set_t old;
  CPU_ZERO(&old);
  if (::sched_getaffinity(0, sizeof old, &old) != 0) {
    state.SkipWithError("no affinity");
    return;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &old)) {
      CPU_SET(c, &one);
      break;
    }
  ::sched_setaffinity(0, sizeof one, &one);
  versusTcp(state);
  ::sched_setaffinity(0, sizeof old, &old);
}

// The same with the threads wherever the scheduler puts them: includes the
// cross-CPU wake-ups, whose cost goes with the machine's load and idle states.
void BM_Vxi11VersusTcp(benchmark::State& state) { versusTcp(state); }

// Registered in this order on purpose, which a filtered run keeps: the CSV
// format takes its columns from the first benchmark it reports, and only the
// comparisons set counters (the same four), so they come first.
BENCHMARK(BM_Vxi11VersusTcpOneCpu)->MinTime(2.0);
BENCHMARK(BM_Vxi11VersusTcp);
BENCHMARK(BM_TcpRoundTrip)->Arg(kMessage)->Arg(128);
BENCHMARK(BM_Vxi11Query);
BENCHMARK(BM_SocketQuery);

}  // namespace

BENCHMARK_MAIN();
