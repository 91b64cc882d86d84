// The program as an operator starts it: its own binary, a clean environment with
// no library path and no simulator, on a real X server. It loads none of the
// build's test doubles (fake driver libraries, fake GPIB library, stand-in VISA
// library, Qt's test library), and the device types whose driver library is
// missing fall back to the VISA-driven types: 28 to 15, 61 and 62 to 52, 64 to 63.
#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quanrel/cfgfile.h"
#include "support/app_fixture.h"

using apptest::AppTest;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string findProgram(const char* name) {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string p = std::string(dir) + "/" + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

// A child process started with exactly the given environment; output into a file.
struct Process {
  pid_t pid = -1;
  int status = -1;

  void start(const std::vector<std::string>& argv, const std::vector<std::string>& envs, const std::string& out) {
    std::vector<char*> av, ev;
    for (const auto& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    for (const auto& e : envs) ev.push_back(const_cast<char*>(e.c_str()));
    ev.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(in, 0);
      ::dup2(o, 1);
      ::dup2(o, 2);
      ::execve(av[0], av.data(), ev.data());
      ::_exit(127);
    }
  }
  bool running() {
    if (pid <= 0 || status != -1) return false;
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) != pid) return true;
    status = st;
    return false;
  }
  bool wait(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Asked to end first (an X server then removes its socket), killed after 5 s.
  void stop() {
    if (pid > 0 && status == -1) {
      ::kill(pid, SIGTERM);
      if (!wait(std::chrono::seconds(5))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
    }
    pid = -1;
  }
  ~Process() { stop(); }
};

// Output of a short command (xdotool), with the display set; ended after 20 s.
std::string run(const std::string& display, const std::string& cmd) {
  const std::string full = "DISPLAY=" + display + " timeout 20 " + cmd + " 2>/dev/null";
  std::string out;
  if (FILE* f = ::popen(full.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, f) != nullptr) out += buf;
    ::pclose(f);
  }
  return out;
}

// An X server of its own on a free display number. A server that another test's
// server, ending on the same number, has left without its socket takes no client:
// it is replaced by a new one (up to three tries).
struct XServer {
  Process proc;
  std::string display;

  bool start(const std::string& dir, const std::string& xdotool) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!launch(dir)) return false;
      if (takesClients(xdotool)) return true;
      proc.stop();
      proc.status = -1;
    }
    return false;
  }

 private:
  bool launch(const std::string& dir) {
    const std::string xvfb = findProgram("Xvfb");
    if (xvfb.empty()) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    proc.pid = ::fork();
    if (proc.pid == 0) {
      ::close(fds[0]);
      const int o = ::open((dir + "/xvfb.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(o, 2);
      const std::string fd = std::to_string(fds[1]);
      // -noreset: the server does not reset when its last client leaves (each
      // xdotool call is one), as a reset closes a client that is connecting then.
      ::execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
              "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The display number, or nothing within 20 s.
    std::string num;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') num += c;
    ::close(fds[0]);
    if (num.empty()) return false;
    display = ":" + num;
    return true;
  }
  // True once a client can connect (within 5 s).
  bool takesClients(const std::string& xdotool) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      if (!run(display, xdotool + " getdisplaygeometry").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
};

// The program copied into runDir, started on x with its own temporary and runtime
// folder tmpDir; the window id of its run panel, "" when it is not shown within 30 s.
std::string startProgram(Process& p, const XServer& x, const std::string& xdotool, const std::string& prog,
                         const std::string& runDir, const std::string& tmpDir) {
  p.start({prog},
          {"PATH=/usr/bin:/bin", "HOME=" + runDir, "DISPLAY=" + x.display, "TMPDIR=" + tmpDir,
           "XDG_RUNTIME_DIR=" + tmpDir},
          runDir + "/out.txt");
  // The run panel is shown once start-up (driver libraries included) is done.
  std::string win;
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (win.empty() && Clock::now() < end && p.running()) {
    std::istringstream ids(
        run(x.display, xdotool + " search --onlyvisible --pid " + std::to_string(p.pid) + " --name Quanrel"));
    ids >> win;
    if (win.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return win;
}

// The program's own folders under dir: run (the copied binary) and tmp (its
// temporary and runtime folder: its instance socket goes there, so that a program
// open beside it for the same user is not taken for its first instance).
struct ProgramDirs {
  std::string run, tmp, prog, sock;
  explicit ProgramDirs(const std::string& dir)
      : run(dir + "/run"), tmp(dir + "/tmp"), prog(run + "/quanrel"),
        sock(tmp + "/tqui-quanrel-" + std::to_string(::getuid())) {
    fs::create_directories(run);
    fs::create_directories(tmp);
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);
  }
  bool copyProgram() const {
    const char* binDir = std::getenv("TQ_BIN_DIR");
    if (binDir == nullptr) return false;
    fs::copy_file(std::string(binDir) + "/quanrel", prog, fs::copy_options::overwrite_existing);
    return true;
  }
};

// An X server of its own, xdotool and the program in its own folders under dir.
struct ProgramBench {
  std::string xdotool;
  XServer x;
  ProgramDirs d;
  explicit ProgramBench(const std::string& dir) : xdotool(findProgram("xdotool")), d(dir) {}
  // "" when all is ready, else what is missing.
  std::string setUp(const std::string& dir) {
    if (xdotool.empty()) return "xdotool is missing (scripts/setup.sh installs it)";
    if (!x.start(dir, xdotool)) return "no X server: " + apptest::readFile(dir + "/xvfb.txt");
    if (!d.copyProgram()) return "TQ_BIN_DIR is not set";
    return {};
  }
  std::string start(Process& p) { return startProgram(p, x, xdotool, d.prog, d.run, d.tmp); }
};

struct Case {
  int g1, g2, an;        // types written into the configuration
  int g1Want, g2Want, anWant;  // types the program keeps without the driver libraries
};

}  // namespace

TEST_F(AppTest, TheProgramLoadsNoTestDoubleAndFallsBackWithoutTheDrivers) {
  ProgramBench b(dir);
  const std::string why = b.setUp(dir);
  ASSERT_TRUE(why.empty()) << why;
  const std::string& runDir = b.d.run;
  const std::string& sock = b.d.sock;
  const std::string& xdotool = b.xdotool;
  const XServer& x = b.x;

  const Case cases[] = {
      {28, 28, 61, 15, 15, 52},
      {3, 0, 62, 3, 0, 52},
      {3, 0, 64, 3, 0, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("types " + std::to_string(c.g1) + "/" + std::to_string(c.g2) + "/" + std::to_string(c.an));
    writeCfg([&] {
      g1.Typ = c.g1;
      g2.Typ = c.g2;
      an.Typ = c.an;
    });
    fs::copy_file(cfgPath(), runDir + "/QUANREL.cfg", fs::copy_options::overwrite_existing);

    Process p;
    const std::string win = b.start(p);
    ASSERT_FALSE(win.empty()) << apptest::readFile(runDir + "/out.txt");
    EXPECT_TRUE(fs::exists(sock)) << "the instance socket is not in the program's own folder";

    std::ifstream maps("/proc/" + std::to_string(p.pid) + "/maps");
    std::string line;
    std::set<std::string> files;  // each mapped file once
    while (std::getline(maps, line)) {
      const auto slash = line.find('/');
      if (slash != std::string::npos) files.insert(line.substr(slash));
    }
    std::string loaded;
    for (const auto& f : files) loaded += f + "\n";
    ASSERT_THAT(loaded, ::testing::HasSubstr("/quanrel\n"));  // the list is the program's
    for (const char* dbl : {"libtqkm64_32.so", "libtqka61_32.so", "libtqkg28_32.so", "libgpib.so",
                            "libstandin_visa.so", "libQt6Test.so", "/testlib/"})
      EXPECT_THAT(loaded, ::testing::Not(::testing::HasSubstr(dbl))) << loaded;

    // Quit as the operator does (Alt+Q), so that the settings are written.
    run(x.display, xdotool + " windowfocus --sync " + win + " key alt+q");
    ASSERT_TRUE(p.wait(std::chrono::seconds(30))) << apptest::readFile(runDir + "/out.txt");
    ASSERT_TRUE(WIFEXITED(p.status));
    EXPECT_EQ(WEXITSTATUS(p.status), 0);
    EXPECT_FALSE(fs::exists(sock)) << "the program left its instance socket behind";
    LoadCfgFile((runDir + "/QUANREL.cfg").c_str());
    EXPECT_EQ(g1.Typ, c.g1Want);
    EXPECT_EQ(g2.Typ, c.g2Want);
    EXPECT_EQ(an.Typ, c.anWant);
  }
}

// SIGTERM and SIGINT end the program as its Quit does: through its exit, which
// writes the settings and removes the instance socket. A second signal while it is
// still ending removes the socket and ends it at once, by the signal.
TEST_F(AppTest, TermAndIntSignalsEndTheProgramThroughItsExitAndLeaveNoSocket) {
  ProgramBench b(dir);
  const std::string why = b.setUp(dir);
  ASSERT_TRUE(why.empty()) << why;
  const ProgramDirs& d = b.d;
  const std::string cfg = d.run + "/QUANREL.cfg";

  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    fs::remove(cfg);  // the exit writes the file: its existence shows the exit ran
    Process p;
    ASSERT_FALSE(b.start(p).empty()) << apptest::readFile(d.run + "/out.txt");
    ASSERT_TRUE(fs::exists(d.sock));
    ::kill(p.pid, sig);
    ASSERT_TRUE(p.wait(std::chrono::seconds(30))) << apptest::readFile(d.run + "/out.txt");
    EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0) << "status " << p.status;
    EXPECT_FALSE(fs::exists(d.sock)) << "the program left its instance socket behind";
    EXPECT_TRUE(fs::exists(cfg)) << "the settings were not written";
  }

  // Both signals at once (held while the program is stopped): the first asks to
  // quit, the second ends it before the exit could run.
  fs::remove(cfg);
  Process p;
  ASSERT_FALSE(b.start(p).empty()) << apptest::readFile(d.run + "/out.txt");
  ASSERT_TRUE(fs::exists(d.sock));
  ::kill(p.pid, SIGSTOP);
  ::kill(p.pid, SIGTERM);
  ::kill(p.pid, SIGINT);
  ::kill(p.pid, SIGCONT);
  ASSERT_TRUE(p.wait(std::chrono::seconds(30))) << apptest::readFile(d.run + "/out.txt");
  EXPECT_TRUE(WIFSIGNALED(p.status)) << "status " << p.status;
  EXPECT_FALSE(fs::exists(d.sock)) << "the program left its instance socket behind";
  EXPECT_FALSE(fs::exists(cfg)) << "the exit ran after all";
}
