// Runs tqsimd for a test: starts it on a bench description, waits for "ready",
// reads the listener ports, points the VISA layer at its port mapper
// (TQVISA_PMAP_PORT) and its pseudo-terminals (TQVISA_ASRL<n>), and stops it (and
// restores the environment) when destroyed.
//
//   sim::ServerProcess srv("instrument TCPIP::127.0.0.1::INSTR type=3\n");
//   ASSERT_TRUE(srv.ok()) << srv.error();
//   ... viOpen(rm, "TCPIP::127.0.0.1::INSTR", ...) ...
//   srv.control("fault TCPIP::127.0.0.1::INSTR kind=silent");
//
// The program is found at $TQ_BIN_DIR/tqsimd (set by the test registration), else
// next to the test executable. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class ServerProcess {
 public:
  // benchText: a bench description (sim/bench_text.h) or "demo". withLog: have
  // tqsimd write its command log (log()).
  explicit ServerProcess(std::string_view benchText, bool withLog = true, int readyTimeoutMs = 10000);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  int pmapPort() const { return pmapPort_; }
  int vxi11Port() const { return vxi11Port_; }
  // Port of a SOCKET instrument / slave path of a serial one, by resource name
  // (any spelling); 0 / "" when none.
  int socketPort(std::string_view rsrc) const;
  std::string ptyPath(std::string_view rsrc) const;
  // The resource name a client opens for a SOCKET instrument of the bench
  // ("TCPIP::127.0.0.1::<port>::SOCKET").
  std::string socketResource(std::string_view rsrc) const;

  // Sends one control line and waits for its answer; false (and *reply) on "error".
  bool control(std::string_view line, std::string* reply = nullptr, int timeoutMs = 5000);

  // tqsimd's command log so far, one entry per line ("<key> W <bytes>", ...).
  // Throws std::logic_error when the server was started without it (withLog
  // false), so that a reader never takes an empty log for "nothing was sent".
  std::vector<std::string> log() const;
  // Only the messages one instrument received (bytes unescaped; throws as log()).
  std::vector<std::string> received(std::string_view rsrc) const;

  // Stops the server now (SIGTERM, bounded wait, then SIGKILL). Called by the destructor.
  void stop();
  pid_t pid() const { return pid_; }

 private:
  bool readLine(std::string& line, int timeoutMs);
  void setEnv(const std::string& name, const std::string& value);

  bool ok_ = false;
  std::string error_;
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string buffered_;
  int pmapPort_ = 0, vxi11Port_ = 0;
  std::map<std::string, int> sockets_;
  std::map<std::string, std::string> ptys_;
  std::string dir_, logPath_;
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> savedEnv_;
};

// Path of the tqsimd program (see above).
std::string tqsimdPath();

}  // namespace sim
