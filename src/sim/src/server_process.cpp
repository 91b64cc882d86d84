// Starting, talking to and stopping tqsimd from tests.
#include "sim/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "sim/bench_text.h"

namespace sim {

namespace {

std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i]);
      continue;
    }
    char c = s[++i];
    if (c == 'n') out.push_back('\n');
    else if (c == 'r') out.push_back('\r');
    else if (c == '\\') out.push_back('\\');
    else if (c == 'x' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// TQ_BIN_DIR wins when set and not empty. Otherwise it climbs from the running executable's folder
// towards the root, trying d/tqsimd and then d/bin/tqsimd in each folder. The bare fallback name
// is not searched on PATH by execv.
std::string tqsimdPath() {
  if (const char* dir = std::getenv("TQ_BIN_DIR"); dir && *dir) return std::string(dir) + "/tqsimd";
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (auto d = self.parent_path(); !d.empty() && d != d.root_path(); d = d.parent_path()) {
      if (std::filesystem::exists(d / "tqsimd")) return (d / "tqsimd").string();
      if (std::filesystem::exists(d / "bin" / "tqsimd")) return (d / "bin" / "tqsimd").string();
    }
  }
  return "tqsimd";
}

ServerProcess::ServerProcess(std::string_view benchText, bool withLog, int readyTimeoutMs) {
  // The server's folder goes where the caller keeps its temporary files.
  const char* tmp = std::getenv("TMPDIR");
  const std::string root = tmp && *tmp ? tmp : "/tmp";
  std::string tmpl = root + "/tqsimd-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, so tmpl becomes the created folder's path.
  if (!::mkdtemp(tmpl.data())) {
    error_ = "cannot make a temporary folder in " + root;
    return;
  }
  dir_ = tmpl;
  std::string benchFile = dir_ + "/bench.txt";
  {
    std::ofstream out(benchFile);
    // The word "demo" selects the built-in bench text instead of literal contents.
    out << (benchText == "demo" ? std::string(demoBenchText()) : std::string(benchText));
  }
  if (withLog) logPath_ = dir_ + "/log.txt";

  // in carries control lines to the child's stdin; out carries its stdout back. O_CLOEXEC keeps
  // these ends out of the executed program, except the two that dup2 places on 0 and 1.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    error_ = "pipe failed";
    return;
  }
  std::string prog = tqsimdPath();
  std::vector<std::string> args = {prog, "--bench", benchFile, "--pmap-port", "0"};
  if (withLog) {
    args.push_back("--log");
    args.push_back(logPath_);
  }
  // Everything the child needs is made before the fork: it only duplicates
  // descriptors and executes (the test process may have other threads).
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Static, so the child can report an exec failure without allocating after the fork.
  static const char kExecFailed[] = "tqsimd: cannot execute the program\n";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execv(prog.c_str(), argv.data());
    // Reached only when execv failed; 127 is the child's exit status then.
    ssize_t ignored = ::write(2, kExecFailed, sizeof kExecFailed - 1);
    (void)ignored;
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // Kept even when fork failed, so stop() closes them.
  toChild_ = in[1];
  fromChild_ = out[0];
  if (pid_ < 0) {
    error_ = "fork failed";
    return;
  }
  // One deadline covers every line before "ready", not each line. Lines give the portmapper
  // address and port, the VXI-11 port, and a socket or pty per resource key. Unknown words are
  // skipped. A timeout or end of output stops the child and leaves ok_ false.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyTimeoutMs);
  std::string line;
  for (;;) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    if (left <= 0 || !readLine(line, left)) {
      error_ = "tqsimd (" + prog + ") did not get ready";
      stop();
      return;
    }
    std::istringstream ls(line);
    std::string word;
    ls >> word;
    if (word == "ready") break;
    if (word == "pmap") {
      std::string addr;
      ls >> addr >> pmapPort_;
    } else if (word == "vxi11") {
      ls >> vxi11Port_;
    } else if (word == "socket") {
      std::string key;
      int port = 0;
      ls >> key >> port;
      sockets_[key] = port;
    } else if (word == "pty") {
      std::string key, path;
      ls >> key >> path;
      ptys_[key] = path;
    }
  }
  // These variables point the client library at this server. setEnv records the old values for the
  // destructor.
  setEnv("TQVISA_PMAP_PORT", std::to_string(pmapPort_));
  for (const auto& [key, path] : ptys_) {
    // ASRLn::INSTR -> TQVISA_ASRLn
    std::string n = key.substr(4, key.find("::") - 4);
    setEnv("TQVISA_ASRL" + n, path);
  }
  ok_ = true;
}

ServerProcess::~ServerProcess() {
  stop();
  // Restored in reverse, so a name set twice ends with the value it had before the first setEnv.
  for (auto it = savedEnv_.rbegin(); it != savedEnv_.rend(); ++it) {
    if (it->second.first) ::setenv(it->first.c_str(), it->second.second.c_str(), 1);
    else ::unsetenv(it->first.c_str());
  }
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

void ServerProcess::setEnv(const std::string& name, const std::string& value) {
  const char* old = std::getenv(name.c_str());
  // Whether the variable existed is kept apart from its text, so an absent variable is unset
  // rather than set empty.
  savedEnv_.push_back({name, {old != nullptr, old ? old : ""}});
  ::setenv(name.c_str(), value.c_str(), 1);
}

bool ServerProcess::readLine(std::string& line, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // buffered_ keeps bytes read past the first newline for the next call. The newline is dropped,
    // but a preceding \r stays.
    std::size_t lf = buffered_.find('\n');
    if (lf != std::string::npos) {
      line = buffered_.substr(0, lf);
      buffered_.erase(0, lf + 1);
      return true;
    }
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
    // Returns false on timeout, on a closed descriptor, or (below) on end of file or a read error.
    if (left <= 0 || fromChild_ < 0) return false;
    pollfd p{fromChild_, POLLIN, 0};
    // A poll timeout or error goes round again so the deadline is rechecked.
    if (::poll(&p, 1, left) <= 0) continue;
    char buf[512];
    ssize_t n = ::read(fromChild_, buf, sizeof buf);
    if (n <= 0) return false;
    buffered_.append(buf, static_cast<std::size_t>(n));
  }
}

// Sends one line and waits for one reply line. reply receives whatever came back, but the result
// is true only for exactly "ok".
bool ServerProcess::control(std::string_view line, std::string* reply, int timeoutMs) {
  if (toChild_ < 0) return false;
  std::string l(line);
  l.push_back('\n');
  if (::write(toChild_, l.data(), l.size()) != static_cast<ssize_t>(l.size())) return false;
  std::string answer;
  if (!readLine(answer, timeoutMs)) return false;
  if (reply) *reply = answer;
  return answer == "ok";
}

void ServerProcess::stop() {
  // Closing the child's stdin first lets it see end of input before the signal.
  if (toChild_ >= 0) {
    ::close(toChild_);
    toChild_ = -1;
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool gone = false;
    // Waits up to 500 × 10 ms, about five seconds, for the child to exit after SIGTERM, then kills
    // and reaps it.
    for (int i = 0; i < 500 && !gone; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) gone = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }
  if (fromChild_ >= 0) {
    ::close(fromChild_);
    fromChild_ = -1;
  }
}

int ServerProcess::socketPort(std::string_view rsrc) const {
  // Unknown resources give 0, which socketResource turns into an empty string.
  auto it = sockets_.find(canonicalAddress(rsrc));
  return it == sockets_.end() ? 0 : it->second;
}

std::string ServerProcess::socketResource(std::string_view rsrc) const {
  int port = socketPort(rsrc);
  return port ? "TCPIP::127.0.0.1::" + std::to_string(port) + "::SOCKET" : std::string();
}

std::string ServerProcess::ptyPath(std::string_view rsrc) const {
  auto it = ptys_.find(canonicalAddress(rsrc));
  return it == ptys_.end() ? std::string() : it->second;
}

std::vector<std::string> ServerProcess::log() const {
  // The whole log file is read again on every call.
  if (logPath_.empty()) throw std::logic_error("tqsimd's command log not kept: start the server withLog");
  std::vector<std::string> lines;
  std::ifstream in(logPath_);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::vector<std::string> ServerProcess::received(std::string_view rsrc) const {
  // Written data appears in the log as "<address> W <escaped bytes>". rfind(prefix, 0) == 0 tests
  // that a line starts with that prefix.
  std::string prefix = canonicalAddress(rsrc) + " W ";
  std::vector<std::string> out;
  for (const auto& l : log())
    if (l.rfind(prefix, 0) == 0) out.push_back(unescape(std::string_view(l).substr(prefix.size())));
  return out;
}

}  // namespace sim
