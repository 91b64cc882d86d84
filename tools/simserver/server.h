// tqsimd's shared state: the bench lock, the stop flag, the command log and the
// threads of every listener and connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/bench.h"
#include "sim/channel.h"
#include "sim/fault.h"

namespace simserver {

class Server {
 public:
  Server(sim::Bench& bench, sim::Faults& faults) : bench_(bench), faults_(faults) {}
  ~Server();

  sim::Bench& bench() { return bench_; }
  sim::Faults& faults() { return faults_; }
  // Held around every instrument operation (the bench is shared by all threads).
  std::mutex& benchMutex() { return benchMu_; }
  const std::atomic<bool>& stopFlag() const { return stop_; }
  bool stopping() const { return stop_.load(); }
  void stop() { stop_.store(true); }

  // Sleeps ms milliseconds or until stop; false when stopped.
  bool waitMs(std::uint32_t ms) const;

  // Runs f on a new thread, joined by joinAll().
  void spawn(std::function<void()> f);
  void joinAll();

  bool openLog(const std::string& path);
  // One line of the command log: "<key> <what>[ <bytes, escaped>]".
  void log(std::string_view key, std::string_view what, std::string_view bytes = {});

  // The next VXI-11 link id.
  std::int32_t nextLinkId() { return nextLid_.fetch_add(1); }

 private:
  sim::Bench& bench_;
  sim::Faults& faults_;
  std::mutex benchMu_;
  std::atomic<bool> stop_{false};
  std::mutex threadsMu_;
  std::vector<std::thread> threads_;
  std::mutex logMu_;
  std::FILE* log_ = nullptr;
  std::atomic<std::int32_t> nextLid_{1};
};

// A bound, listening socket (or a UDP socket); -1 on failure with errno set.
int listenTcp(const std::string& addr, int port);
int bindUdp(const std::string& addr, int port);
int localPort(int fd);
std::string localAddr(int fd);

// Escapes bytes for one log line (\n, \r, \\, \xNN).
std::string escape(std::string_view bytes);

}  // namespace simserver
