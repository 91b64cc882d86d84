// tqsimd's shared state and socket helpers.
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace simserver {

Server::~Server() {
  // Setting stop first lets every loop that polls stopping() end, so joinAll() can return; the log
  // is closed only after every thread that might write to it has been joined.
  stop();
  joinAll();
  if (log_) std::fclose(log_);
}

bool Server::waitMs(std::uint32_t ms) const {
  // Sleeps in steps of at most 10 ms and checks stop before each step, so a stop ends the wait
  // within about 10 ms. With ms 0 the loop is skipped and the result is just !stopping().
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (stopping()) return false;
    auto left = until - std::chrono::steady_clock::now();
    auto step = std::chrono::milliseconds(10);
    std::this_thread::sleep_for(left < step ? left : step);
  }
  return !stopping();
}

void Server::spawn(std::function<void()> f) {
  // Finished threads are joined before the new one starts; ids come from a counter that only
  // grows, so an id is never reused.
  std::lock_guard lk(threadsMu_);
  reapLocked();
  const std::uint64_t id = nextThread_++;
  // The new thread cannot record itself as finished before it is in threads_:
  // that needs threadsMu_, held here until the insert is done.
  threads_.emplace(id, std::thread([this, id, f = std::move(f)] {
    f();
    // Once f returns, the thread records its id in finished_ under the lock, and a later
    // reapLocked() joins and erases it.
    std::lock_guard done(threadsMu_);
    finished_.push_back(id);
  }));
}

// Needs threadsMu_ held. An id missing from threads_ is skipped: joinAll() may have swapped that
// thread out and joined it itself.
void Server::reapLocked() {
  for (std::uint64_t id : finished_) {
    auto it = threads_.find(id);
    if (it == threads_.end()) continue;
    // The thread has released threadsMu_ for the last time: it is only returning.
    if (it->second.joinable()) it->second.join();
    threads_.erase(it);
  }
  finished_.clear();
}

void Server::joinAll() {
  // Each round takes the current threads out under the lock and joins them without it, so they can
  // still take threadsMu_ to record themselves finished or to spawn more; threads spawned
  // meanwhile are joined in a later round.
  for (;;) {
    std::map<std::uint64_t, std::thread> ts;
    {
      std::lock_guard lk(threadsMu_);
      reapLocked();
      ts.swap(threads_);
    }
    if (ts.empty()) return;
    for (auto& [id, t] : ts)
      if (t.joinable()) t.join();
  }
}

bool Server::openLog(const std::string& path) {
  // Opening in "w" mode empties an existing file. On failure log_ is null and log() writes
  // nothing.
  log_ = std::fopen(path.c_str(), "w");
  return log_ != nullptr;
}

void Server::log(std::string_view key, std::string_view what, std::string_view bytes) {
  if (!log_) return;
  // The line is built before logMu_ is taken, so only the write and flush are serialized; the
  // flush after each line keeps the file complete up to the last line written.
  std::string line(key);
  line += ' ';
  line += what;
  if (!bytes.empty()) {
    line += ' ';
    line += escape(bytes);
  }
  line += '\n';
  std::lock_guard lk(logMu_);
  std::fputs(line.c_str(), log_);
  std::fflush(log_);
}

void ReplyLog::piece(Server& s, std::string_view key, std::string_view bytes, bool ended) {
  // A reply already open only adds to the counts. For example, a 100-byte first read that does not
  // end the reply logs "R 100 bytes, first:" with 64 bytes. Reads of 50, 50 and then an ending 10
  // log "R+ 4 reads, 210 bytes in all".
  if (open_) {
    ++reads_;
    bytes_ += bytes.size();
    if (ended) flush(s, key);
    return;
  }
  if (bytes.size() <= kLoggedReplyBytes) {
    s.log(key, "R", bytes);
  } else {
    s.log(key, "R " + std::to_string(bytes.size()) + " bytes, first:", bytes.substr(0, kLoggedReplyBytes));
  }
  // A reply whose first read ended it produces just one line, with no counting.
  if (!ended) {
    open_ = true;
    reads_ = 1;
    bytes_ = bytes.size();
  }
}

void ReplyLog::flush(Server& s, std::string_view key) {
  // open_ is cleared first, so the next piece starts a new reply.
  if (!open_) return;
  open_ = false;
  s.log(key, "R+ " + std::to_string(reads_) + " reads, " + std::to_string(bytes_) + " bytes in all");
}

std::string escape(std::string_view bytes) {
  // Printable ASCII passes through; other bytes become \x and two uppercase hex digits, so a byte
  // 0x1B reads "\x1B". Escaping keeps each entry on one line of the log.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {
bool fill(const std::string& addr, int port, sockaddr_in& sa) {
  // Only an IPv4 dotted-quad literal is accepted (inet_pton returns 1 only then); host names are
  // not resolved. The port is cut to 16 bits.
  sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<std::uint16_t>(port));
  return ::inet_pton(AF_INET, addr.c_str(), &sa.sin_addr) == 1;
}

// The longest queue of connections not yet accepted that the system allows: a
// burst of clients finds room, where a short queue would make the ones beyond it
// wait for the system to ask again a second later.
int systemBacklog() {
  int n = 0;
  // Falls back to SOMAXCONN when the file is missing, unreadable or holds a number that is not
  // positive.
  if (std::FILE* f = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
    if (std::fscanf(f, "%d", &n) != 1) n = 0;
    std::fclose(f);
  }
  return n > 0 ? n : SOMAXCONN;
}
}  // namespace

int listenTcp(const std::string& addr, int port) {
  sockaddr_in sa;
  if (!fill(addr, port, sa)) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // On a failed bind or listen the socket is closed, so the caller gets only -1.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, systemBacklog()) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int bindUdp(const std::string& addr, int port) {
  sockaddr_in sa;
  if (!fill(addr, port, sa)) return -1;
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// -1 when getsockname() fails; for a socket bound to port 0 this is the port the system chose.
int localPort(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return -1;
  return ntohs(sa.sin_port);
}

// On an accepted connection this is the local address the client reached, which the port mapper
// puts into its universal addresses; empty on failure.
std::string localAddr(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return {};
  char buf[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &sa.sin_addr, buf, sizeof buf);
  return buf;
}

}  // namespace simserver
