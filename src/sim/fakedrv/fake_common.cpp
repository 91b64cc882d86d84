// Routing and logging of the fake driver libraries.
#include "fake_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sim/bench_text.h"

namespace fakedrv {

namespace {
// The log lives in these namespace-scope globals rather than in CallLog, which has no members, so
// every CallLog object reads and writes this one list under gLogMu.
std::mutex gLogMu;
std::vector<std::string> gLog;
// Guards the private-bench setup in bridge() so that it runs at most once, even when several
// threads make their first call together.
std::once_flag gPrivateOnce;
}  // namespace

const TqSimBridge& bridge() {
  // The hub is asked on every call, so a host that installs its bridge after an earlier call still
  // gets the later calls.
  if (const TqSimBridge* b = tqsim_hub_get()) return *b;
  // Private path: USB instruments are made on demand, and TQSIM_BENCH is loaded once. A bad value
  // is only printed to stderr, and calls still go to the local bridge.
  std::call_once(gPrivateOnce, [] {
    sim::setUsbOnDemand(true);
    const char* env = std::getenv("TQSIM_BENCH");
    if (env && *env) {
      try {
        sim::loadBench(sim::resolveBenchText(env), sim::processBench(), sim::processFaults());
      } catch (const std::exception& e) {
        std::fprintf(stderr, "fake driver: TQSIM_BENCH: %s\n", e.what());
      }
    }
  });
  return *sim::localBridge();
}

void CallLog::add(std::string l) {
  std::lock_guard lk(gLogMu);
  gLog.push_back(std::move(l));
}

int CallLog::count() const {
  std::lock_guard lk(gLogMu);
  return static_cast<int>(gLog.size());
}

int CallLog::line(int i, char* buf, int size) const {
  std::lock_guard lk(gLogMu);
  // An index out of range returns -1 and leaves buf untouched.
  if (i < 0 || static_cast<std::size_t>(i) >= gLog.size()) return -1;
  const std::string& l = gLog[static_cast<std::size_t>(i)];
  // snprintf keeps at most size-1 characters and terminates them, while the full length is
  // returned. For example, the line "ibclr 32" (8 characters) with size 4 gives "ibc" and returns
  // 8.
  if (buf && size > 0) std::snprintf(buf, static_cast<std::size_t>(size), "%s", l.c_str());
  return static_cast<int>(l.size());
}

void CallLog::clear() {
  std::lock_guard lk(gLogMu);
  gLog.clear();
}

CallLog& callLog() {
  static CallLog log;
  return log;
}

// %.15g keeps 15 significant digits without trailing zeros, so 1e9 logs as "1000000000" and 0.1 as
// "0.1".
std::string dbl(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string num(long long v) { return std::to_string(v); }

std::string str(const char* s) { return s ? std::string(s) : std::string("null"); }

std::string ptr(const void* p) { return p ? "ptr" : "null"; }

// The line goes to this library's log first and then to the bridge's log when it has one. The
// bridge's usb status is returned unchanged.
std::int32_t forward(const std::string& logLine, TqSimUsbCall& call) {
  callLog().add(logLine);
  const TqSimBridge& b = bridge();
  if (b.log) b.log(logLine.c_str());
  return b.usb(&call);
}

TqSimUsbCall blankCall(const char* fn, std::uint32_t vi) {
  TqSimUsbCall c{};
  c.fn = fn;
  c.handle = vi;
  return c;
}

std::int32_t initCall(const char* fn, const char* rsrc, std::uint16_t idQuery, std::uint16_t reset,
                      std::uint32_t* vi) {
  // The handle starts at 0 and the bridge writes the new one back into c.handle.
  TqSimUsbCall c = blankCall(fn, 0);
  c.rsrc = rsrc;
  c.i[0] = idQuery;
  c.i[1] = reset;
  std::int32_t st = forward(line(fn, str(rsrc), num(idQuery), num(reset), ptr(vi)), c);
  // On a negative status *vi is set to 0, whatever the bridge wrote into c.handle.
  if (vi) *vi = st >= 0 ? c.handle : 0;
  return st;
}

std::int32_t getDoubleCall(const char* fn, std::uint32_t vi, double* out) {
  TqSimUsbCall c = blankCall(fn, vi);
  // The bridge writes into the local v, and *out receives it even when the status is negative, so
  // it is 0 unless the bridge wrote a value.
  double v = 0;
  c.outD = &v;
  std::int32_t st = forward(line(fn, num(vi), ptr(out)), c);
  if (out) *out = v;
  return st;
}

}  // namespace fakedrv
