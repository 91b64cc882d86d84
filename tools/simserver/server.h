// tqsimd's shared state: the bench lock, the stop flag, the command log and the
// threads of every listener and connection.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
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

  // Runs f on a new thread. A thread that has finished is joined by the next
  // spawn, so a long run of short connections keeps a bounded number of threads;
  // joinAll() joins the rest.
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
  void reapLocked();  // joins the finished threads; threadsMu_ held
  std::mutex threadsMu_;
  std::map<std::uint64_t, std::thread> threads_;
  std::vector<std::uint64_t> finished_;
  std::uint64_t nextThread_ = 0;
  std::mutex logMu_;
  std::FILE* log_ = nullptr;
  std::atomic<std::int32_t> nextLid_{1};
};

// A bound, listening socket (or a UDP socket); -1 on failure with errno set.
int listenTcp(const std::string& addr, int port);
int bindUdp(const std::string& addr, int port);
int localPort(int fd);
std::string localAddr(int fd);

// The command log of one link's replies. A reply is logged with at most its first
// kLoggedReplyBytes bytes, and with its length when it is longer; a reply that goes
// on over several reads (no END, no terminator) is logged at its first read and
// then counted, and the count is logged once when the reply ends, the link writes
// again or the link goes. So an instrument that never stops answering adds a few
// lines per command to the log, not its whole output.
inline constexpr std::size_t kLoggedReplyBytes = 64;

class ReplyLog {
 public:
  // One read's bytes; ended: the read ended the reply (END or terminator).
  void piece(Server& s, std::string_view key, std::string_view bytes, bool ended);
  // Logs the count of a reply still going on, if any.
  void flush(Server& s, std::string_view key);

 private:
  bool open_ = false;  // a reply whose first read did not end it
  std::uint64_t reads_ = 0, bytes_ = 0;
};

// Escapes bytes for one log line (\n, \r, \\, \xNN).
std::string escape(std::string_view bytes);

}  // namespace simserver
