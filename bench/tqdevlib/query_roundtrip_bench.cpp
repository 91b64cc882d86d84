// Round trip of one identification query ("*IDN?" written, the reply read) to a
// simulated instrument served by tqsimd on loopback, over VXI-11 and over a raw
// socket, beside the bare TCP round trip of messages of the same size measured in
// the same run. A VXI-11 query is two RPC round trips (device_write, device_read),
// so BM_Vxi11Query is to be compared with BM_TcpTwoRoundTrips.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "sim/server_process.h"
#include "visa/visa.h"

using namespace visa;

namespace {

// One VXI-11 instrument and one raw-socket instrument in a single server configuration.
constexpr const char* kBench =
    "instrument TCPIP::127.0.0.1::INSTR type=3\n"
    "instrument TCPIP::127.0.0.1::0::SOCKET type=3\n";

// A function-local static, so the server process starts on the first query benchmark and is then
// shared; the TCP benchmarks never start it.
sim::ServerProcess& server() {
  static sim::ServerProcess srv(kBench, false);
  return srv;
}

// Returns VI_NULL if the resource manager or the session cannot be opened; the timeout is 5000 ms.
ViSession openSession(const std::string& rsrc, bool termChar) {
  ViSession rm = VI_NULL, vi = VI_NULL;
  if (viOpenDefaultRM(&rm) != VI_SUCCESS) return VI_NULL;
  if (viOpen(rm, rsrc.c_str(), VI_NO_LOCK, 0, &vi) != VI_SUCCESS) return VI_NULL;
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000);
  // A raw socket has no end-of-message flag, so a read has to stop at the termination character
  // instead.
  if (termChar) viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  return vi;
}

// Owns vi: closes it after the loop, including when the loop ends early.
void runQuery(benchmark::State& state, ViSession vi) {
  if (vi == VI_NULL) {
    state.SkipWithError("cannot open the simulated instrument");
    return;
  }
  char reply[101];
  for (auto _ : state) {
    // Negative VISA statuses are errors, while positive ones are completion codes; "%100c" reads
    // at most 100 characters into the 101-byte buffer.
    const ViStatus st = viQueryf(vi, "*IDN?\n", "%100c", reply);
    if (st < 0) {
      state.SkipWithError("query failed");
      break;
    }
    benchmark::DoNotOptimize(reply);
  }
  viClose(vi);
}

void BM_Vxi11Query(benchmark::State& state) {
  if (!server().ok()) {
    state.SkipWithError(server().error().c_str());
    return;
  }
  runQuery(state, openSession("TCPIP::127.0.0.1::INSTR", false));
}

void BM_SocketQuery(benchmark::State& state) {
  if (!server().ok()) {
    state.SkipWithError(server().error().c_str());
    return;
  }
  runQuery(state, openSession(server().socketResource("TCPIP::127.0.0.1::0::SOCKET"), true));
}

// ---- bare TCP: a loopback echo of fixed-size messages ----

class TcpEcho {
 public:
  // request/reply sizes near those of a VXI-11 device_write / device_read call.
  TcpEcho(std::size_t request, std::size_t reply) : request_(request), reply_(reply) {
    // Port 0 lets the system choose a free loopback port, and getsockname then reads back which
    // one it chose.
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // listen has already been called, so the client's connect succeeds whether or not the thread
    // has reached accept yet.
    thread_ = std::thread([this] { serve(); });
    client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // TCP_NODELAY on both ends stops small messages from waiting for Nagle coalescing.
    int one = 1;
    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::connect(client_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // Shutting down the client makes the server's recvAll see end of stream, so serve returns and
  // join can finish.
  ~TcpEcho() {
    ::shutdown(client_, SHUT_RDWR);
    ::close(client_);
    thread_.join();
    ::close(listen_);
  }
  // One request of request_ bytes, then a wait for exactly reply_ bytes.
  bool roundTrip() {
    std::string out(request_, 'q');
    if (!sendAll(client_, out.data(), out.size())) return false;
    std::string in(reply_, '\0');
    return recvAll(client_, in.data(), in.size());
  }

 private:
  // Loops over partial sends; an error or a zero-byte send gives false.
  static bool sendAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
  static bool recvAll(int fd, char* p, std::size_t n) {
    while (n > 0) {
      const ssize_t k = ::recv(fd, p, n, 0);
      if (k <= 0) return false;
      p += k;
      n -= static_cast<std::size_t>(k);
    }
    return true;
  }
  // Serves a single accepted connection and answers each complete request with one fixed reply
  // until a read or write fails.
  void serve() {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::string in(request_, '\0'), out(reply_, 'r');
    while (recvAll(fd, in.data(), in.size()) && sendAll(fd, out.data(), out.size())) {
    }
    ::close(fd);
  }

  std::size_t request_, reply_;
  int listen_ = -1, client_ = -1;
  int port_ = 0;
  std::thread thread_;
};

void BM_TcpRoundTrip(benchmark::State& state) {
  TcpEcho echo(64, 64);
  for (auto _ : state)
    if (!echo.roundTrip()) {
      state.SkipWithError("echo failed");
      break;
    }
}

// Two echoes per iteration, the same number of round trips as one VXI-11 query.
void BM_TcpTwoRoundTrips(benchmark::State& state) {
  TcpEcho echo(64, 64);
  for (auto _ : state)
    if (!echo.roundTrip() || !echo.roundTrip()) {
      state.SkipWithError("echo failed");
      break;
    }
}

// Real time, because the time is spent waiting on another thread or process, which the benchmark
// thread's CPU time would not count.
BENCHMARK(BM_TcpRoundTrip)->UseRealTime();
BENCHMARK(BM_TcpTwoRoundTrips)->UseRealTime();
BENCHMARK(BM_Vxi11Query)->UseRealTime();
BENCHMARK(BM_SocketQuery)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
