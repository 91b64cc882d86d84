// tqsimd serving a long run of short connections, one after the other: each opens a
// TCP connection to the VXI-11 core channel, makes one NULL call and closes. The
// counters give the server's memory before and after the run (resident kB and
// number of memory mappings), which stay flat when finished connections let go of
// their threads.
//
//   bin/sim_bench --benchmark_filter=Connections
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "sim/server_process.h"

namespace {

std::size_t mappings(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
  std::size_t n = 0;
  for (std::string l; std::getline(in, l);) ++n;
  return n;
}

double residentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string l; std::getline(in, l);)
    if (l.rfind("VmRSS:", 0) == 0) return std::stod(l.substr(6));
  return 0;
}

// One NULL call of the VXI-11 core program on a connection of its own.
bool nullCall(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  unsigned char call[44] = {};
  const std::uint32_t words[11] = {0x80000000u | 40, 1, 0, 2, 0x0607AF, 1, 0, 0, 0, 0, 0};
  for (int i = 0; i < 11; ++i)
    for (int b = 0; b < 4; ++b) call[i * 4 + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
  ok = ok && ::send(fd, call, sizeof call, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof call);
  unsigned char reply[28];
  std::size_t got = 0;
  while (ok && got < sizeof reply) {
    const ssize_t r = ::recv(fd, reply + got, sizeof reply - got, 0);
    ok = r > 0;
    if (ok) got += static_cast<std::size_t>(r);
  }
  ::close(fd);
  return ok;
}

void BM_ConnectionsInARow(benchmark::State& state) {
  sim::ServerProcess srv("instrument TCPIP::127.0.0.1::INSTR type=3\n", false);
  if (!srv.ok()) {
    state.SkipWithError(srv.error().c_str());
    return;
  }
  for (int i = 0; i < 100; ++i) nullCall(srv.vxi11Port());  // warm up
  const double mapsBefore = static_cast<double>(mappings(srv.pid()));
  const double rssBefore = residentKb(srv.pid());
  std::int64_t failed = 0;
  for (auto _ : state)
    if (!nullCall(srv.vxi11Port())) ++failed;
  state.counters["maps_before"] = mapsBefore;
  state.counters["maps_after"] = static_cast<double>(mappings(srv.pid()));
  state.counters["rss_kB_before"] = rssBefore;
  state.counters["rss_kB_after"] = residentKb(srv.pid());
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConnectionsInARow)->Iterations(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
