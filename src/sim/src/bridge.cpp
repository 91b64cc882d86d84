// The bridge table: USB driver calls dispatched to the USB models of the bench, and
// message I/O for the fake GPIB library, over the process's bench and faults.
#include "sim/bridge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "sim/bench_text.h"
#include "sim/channel.h"
#include "sim/models.h"

namespace sim {

namespace {

using visaStatus = std::int32_t;
// Status codes handed back to driver callers. As int32 values they are negative, which fits the
// check in usbInit that treats a negative init status as failure.
constexpr visaStatus kInvObject = static_cast<visaStatus>(0xBFFF000Eu);
constexpr visaStatus kRsrcNotFound = static_cast<visaStatus>(0xBFFF0011u);
constexpr visaStatus kInvParameter = static_cast<visaStatus>(0xBFFF0078u);
constexpr visaStatus kNotSupported = static_cast<visaStatus>(0xBFFF0067u);
constexpr visaStatus kTimeout = static_cast<visaStatus>(0xBFFF0015u);
constexpr visaStatus kConnLost = static_cast<visaStatus>(0xBFFF00A6u);

// Process-wide bridge state; every entry point locks mu before touching it. Driver handles and
// channel ids count up from 1 and are not reused after close. usb maps a handle to its bench key,
// not to the resource text, and log holds the lines passed to logLine.
struct State {
  std::mutex mu;
  bool onDemand = false;
  std::uint32_t nextHandle = 1;
  std::map<std::uint32_t, std::string> usb;  // driver handle -> bench key
  std::uint32_t nextId = 1;
  std::map<std::uint32_t, std::unique_ptr<Channel>> channels;
  std::vector<std::string> log;
};

State& state() {
  // Built on first use, and C++ makes this static initialization thread-safe.
  static State s;
  return s;
}

enum class Family { Km64, Ka61, Kg28, None };

// rfind(prefix, 0) == 0 tests whether the driver function name starts with prefix; for example,
// "tqka61_confSweep" is Ka61.
Family familyOf(std::string_view fn) {
  if (fn.rfind("tqkm64_", 0) == 0) return Family::Km64;
  if (fn.rfind("tqka61_", 0) == 0) return Family::Ka61;
  if (fn.rfind("tqkg28_", 0) == 0) return Family::Kg28;
  return Family::None;
}

// Device type a driver resource names: KA61 product 0x0006 is type 61, 0x0028 type 62.
int typeOf(Family f, const std::string& key) {
  switch (f) {
    case Family::Km64: return 64;
    case Family::Kg28: return 28;
    // The key comes from canonicalAddress, so the product field is uppercase hex without leading
    // zeros. This exact match therefore works whatever zeros the resource had.
    case Family::Ka61: return key.find("::0X28::") != std::string::npos ? 62 : 61;
    case Family::None: break;
  }
  return -1;
}

// True when the instrument offers the interface that the driver family calls into.
bool fits(Family f, Instrument* inst) {
  switch (f) {
    case Family::Km64: return asKm64(inst) != nullptr;
    case Family::Ka61: return asKa61(inst) != nullptr;
    case Family::Kg28: return asKg28(inst) != nullptr;
    case Family::None: break;
  }
  return false;
}

std::int32_t usbInit(State& s, Family f, TqSimUsbCall& c) {
  if (c.rsrc == nullptr) return kInvParameter;
  std::string key = canonicalAddress(c.rsrc);
  if (key.empty()) return kRsrcNotFound;
  Bench& bench = processBench();
  int type = typeOf(f, key);
  // A driver opens the instrument its resource names (model and serial number),
  // never another one of the family.
  Instrument* inst = findCanonical(bench, key);
  // In on-demand mode a missing instrument is created under the canonical key. It gets the type
  // the family implies and that type's default role, so a driver can open a resource no bench
  // description listed.
  if (!fits(f, inst) && s.onDemand) inst = &bench.add(key, type, defaultRole(type));
  if (!fits(f, inst)) return kRsrcNotFound;
  // Refusal is checked only after the instrument is found, so an unknown resource reports not
  // found even when an open fault is set.
  if (processFaults().refuseOpen(key)) return kRsrcNotFound;
  // A non-zero second integer asks init to reset the instrument.
  bool reset = c.i[1] != 0;
  std::int32_t st = kNotSupported;
  if (f == Family::Km64) st = asKm64(inst)->init(reset);
  if (f == Family::Ka61) st = asKa61(inst)->init(reset);
  if (f == Family::Kg28) st = asKg28(inst)->init(reset);
  // A failed init returns its status without allocating a handle.
  if (st < 0) return st;
  // The handle reaches the instrument by its bench key, whatever the resource said.
  std::string benchKey;
  // findCanonical may have matched an entry spelled differently, so the bench is scanned for the
  // entry whose instrument is inst. Later calls look the instrument up by that key.
  for (const auto& a : bench.addresses())
    if (bench.find(a) == inst) benchKey = a;
  std::uint32_t h = s.nextHandle++;
  s.usb[h] = benchKey;
  c.handle = h;
  return st;
}

std::int32_t usbOp(Family f, std::string_view op, Instrument* inst, TqSimUsbCall& c);

// Entry point for every driver function. The family comes from the name prefix, and init opens a
// handle. Every other call needs a handle still in the table whose instrument still fits the
// family. The whole call, including any injected delay, runs under mu, so other bridge calls wait
// for it.
std::int32_t usbCall(TqSimUsbCall* call) {
  if (call == nullptr || call->fn == nullptr) return kInvParameter;
  State& s = state();
  std::lock_guard lk(s.mu);
  TqSimUsbCall& c = *call;
  std::string_view fn = c.fn;
  Family f = familyOf(fn);
  if (f == Family::None) return kNotSupported;
  // All three prefixes are seven characters long, so op is the rest of the name, for example
  // "confSweep".
  std::string_view op = fn.substr(7);
  if (op == "init") return usbInit(s, f, c);
  auto it = s.usb.find(c.handle);
  if (it == s.usb.end()) return kInvObject;
  Instrument* inst = processBench().find(it->second);
  // A handle whose instrument was removed, or replaced by another kind, fails with kInvObject but
  // stays in the table until close.
  if (!fits(f, inst)) return kInvObject;
  if (op == "close") {
    // Close only forgets the handle; no fault is evaluated and the instrument is not told.
    s.usb.erase(it);
    return 0;
  }
  // Faults of the instrument: every call counts as a message.
  int delayMs = 0;
  std::string faultKey = canonicalAddress(it->second);
  // Faults are looked up under the canonical form of the bench key, or under the raw bench key
  // when it does not parse.
  FaultKind fault = processFaults().onMessage(faultKey.empty() ? it->second : faultKey, &delayMs);
  if (fault == FaultKind::Silent || fault == FaultKind::Endless) return kTimeout;
  if (fault == FaultKind::Drop) return kConnLost;
  // The sleep is capped at 10000 ms. A 25000 ms delay fault therefore stalls this call for 10
  // seconds and then runs it normally.
  if (fault == FaultKind::Delay) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(delayMs, 10000)));
  std::int32_t st = usbOp(f, op, inst, c);
  // Garbage lets the operation run, then overwrites the double results with NaN. A sweep read gets
  // outCount values replaced (one if outCount is null); any other call gets a single value
  // replaced.
  if (fault == FaultKind::Garbage && c.outD) {
    std::int32_t n = (op == "readCompleteSweepData" && c.outCount) ? *c.outCount : 1;
    for (std::int32_t i = 0; i < n; ++i) c.outD[i] = std::numeric_limits<double>::quiet_NaN();
  }
  return st;
}

// A call with one double result: get(v) runs it, the result goes back through outD.
template <class Get>
std::int32_t withDouble(TqSimUsbCall& c, Get get) {
  // v starts at 0 and is written back even when get fails, so a failed read returns 0.0 through
  // outD.
  double v = 0;
  const std::int32_t st = get(v);
  if (c.outD) *c.outD = v;
  return st;
}

// Maps each operation name to its family's call, passing arguments by position in i and d. Any
// name not listed returns kNotSupported.
std::int32_t usbOp(Family f, std::string_view op, Instrument* inst, TqSimUsbCall& c) {
  switch (f) {
    case Family::Km64: {
      Km64Api& k = *asKm64(inst);
      if (op == "revision_query") {
        // snprintf truncates to textSize and terminates the text, so a short buffer gets a cut
        // revision string.
        if (c.text && c.textSize) std::snprintf(c.text, c.textSize, "%s", k.driverRevision().c_str());
        if (c.text2 && c.text2Size) std::snprintf(c.text2, c.text2Size, "%s", k.instrumentRevision().c_str());
        return 0;
      }
      if (op == "chans_zero") return k.zero();
      if (op == "avg_configureAvgAuto") return k.configureAvgAuto(c.i[0], c.i[1]);
      if (op == "range_setAutoEnabled") return k.setAutoRange(c.i[0], c.i[1] != 0);
      if (op == "chan_setInitContinuousEnabled") return k.setInitContinuous(c.i[0], c.i[1] != 0);
      if (op == "chan_setCorrectionFrequency") return k.setCorrectionFrequency(c.i[0], c.d[0]);
      if (op == "meass_readMeasurement")
        return withDouble(c, [&](double& w) {
          return k.readMeasurement(c.i[0], static_cast<std::uint32_t>(c.i[1]), w);
        });
      if (op == "chan_abort") return k.abort(c.i[0]);
      break;
    }
    case Family::Ka61: {
      Ka61Api& k = *asKa61(inst);
      if (op == "confSweep") return k.confSweep(c.i[0], c.i[1]);
      if (op == "confSweepPoints") return k.confSweepPoints(c.i[0]);
      if (op == "configureBandwidth") return k.configureBandwidth(c.i[0], c.i[1]);
      if (op == "confSpanCenterFrq") return k.confSpanCenter(c.i[0], c.d[0], c.d[1]);
      if (op == "readCompleteSweepData") {
        // The sweep is read into a local array of kPoints values and the count is clamped to
        // 0..kPoints, so the caller's outD must hold up to kPoints doubles.
        double values[Ka61Api::kPoints] = {};
        std::int32_t count = 0;
        std::int32_t st = k.readCompleteSweepData(values, count);
        if (count < 0) count = 0;
        if (count > Ka61Api::kPoints) count = Ka61Api::kPoints;
        if (c.outD) std::memcpy(c.outD, values, sizeof(double) * static_cast<std::size_t>(count));
        if (c.outCount) *c.outCount = count;
        return st;
      }
      if (op == "confRefLevel") return k.confRefLevel(c.d[0]);
      if (op == "confReferenceOsc") return k.confReferenceOsc(c.i[0] != 0);
      if (op == "confSweepTime") return k.confSweepTime(c.d[0]);
      if (op == "getSweepTime") return withDouble(c, [&](double& t) { return k.getSweepTime(t); });
      if (op == "actSendTrg") return k.sendTrigger();
      break;
    }
    case Family::Kg28: {
      Kg28Api& k = *asKg28(inst);
      if (op == "setRFOutputState") return k.setRfOutputState(c.i[0] != 0);
      if (op == "setRFLevel") return k.setRfLevel(c.d[0]);
      if (op == "getRFLevel") return withDouble(c, [&](double& v) { return k.getRfLevel(v); });
      if (op == "setCWFreq") return k.setCwFreq(c.d[0]);
      if (op == "getCWFreq") return withDouble(c, [&](double& v) { return k.getCwFreq(v); });
      if (op == "configureRefOscilator") return k.configureRefOsc(c.i[0], c.i[1], c.i[2]);
      if (op == "setVectorState") return k.setVectorState(c.i[0] != 0);
      break;
    }
    case Family::None: break;
  }
  return kNotSupported;
}

void logLine(const char* line) {
  State& s = state();
  std::lock_guard lk(s.mu);
  // A null line is stored as an empty entry; entries stay until clearDriverCallLog.
  s.log.emplace_back(line ? line : "");
}

int code(IoResult r) { return static_cast<int>(r); }

Channel* channel(State& s, std::uint32_t id) {
  auto it = s.channels.find(id);
  return it == s.channels.end() ? nullptr : it->second.get();
}

// Returned by the message functions for an id with no open channel.
constexpr int kBadId = 6;

// A channel id is allocated only when the open succeeds. A null resource becomes empty text, which
// canonicalAddress rejects.
int msgOpen(const char* rsrc, std::uint32_t* id) {
  State& s = state();
  std::lock_guard lk(s.mu);
  std::unique_ptr<Channel> ch;
  IoResult r = Channel::open(processBench(), processFaults(), rsrc ? rsrc : "", ch);
  if (r != IoResult::Ok) return code(r);
  std::uint32_t n = s.nextId++;
  s.channels[n] = std::move(ch);
  if (id) *id = n;
  return 0;
}

int msgWrite(std::uint32_t id, const char* data, std::size_t n, int end) {
  State& s = state();
  std::lock_guard lk(s.mu);
  Channel* ch = channel(s, id);
  if (!ch) return kBadId;
  return code(ch->write(std::string_view(data, n), end != 0));
}

int msgRead(std::uint32_t id, char* buf, std::size_t max, int termChar, std::uint32_t timeoutMs, std::size_t* got,
            int* end, int* delayMs) {
  State& s = state();
  std::lock_guard lk(s.mu);
  Channel* ch = channel(s, id);
  if (!ch) return kBadId;
  Channel::ReadOut out;
  IoResult r = ch->read(buf, max, termChar, timeoutMs, out);
  if (got) *got = out.got;
  // Reports end when the reply is used up or when the termination character ended this read.
  if (end) *end = (out.end || out.termChar) ? 1 : 0;
  if (delayMs) *delayMs = out.delayMs;
  return code(r);
}

int msgReadStb(std::uint32_t id, std::uint8_t* stb) {
  State& s = state();
  std::lock_guard lk(s.mu);
  Channel* ch = channel(s, id);
  if (!ch) return kBadId;
  std::uint8_t b = 0;
  IoResult r = ch->readStb(b);
  if (stb) *stb = b;
  return code(r);
}

// One wrapper per no-argument Channel operation, instantiated for clear, local and remote in the
// table below.
template <IoResult (Channel::*Op)()>
int msgSimple(std::uint32_t id) {
  State& s = state();
  std::lock_guard lk(s.mu);
  Channel* ch = channel(s, id);
  if (!ch) return kBadId;
  return code((ch->*Op)());
}

int msgClose(std::uint32_t id) {
  State& s = state();
  std::lock_guard lk(s.mu);
  // erase returns the number of entries removed, so an unknown id gives kBadId.
  return s.channels.erase(id) ? 0 : kBadId;
}

// Aggregate initialization fills TqSimBridge in declaration order, so the entries must stay in
// that order.
const TqSimBridge kBridge = {
    1,
    usbCall,
    logLine,
    msgOpen,
    msgWrite,
    msgRead,
    msgReadStb,
    msgSimple<&Channel::clear>,
    msgSimple<&Channel::local>,
    msgSimple<&Channel::remote>,
    msgClose,
};

}  // namespace

const TqSimBridge* localBridge() { return &kBridge; }

// Registers with the hub the same table that localBridge returns.
void installBridge() { tqsim_hub_set(&kBridge); }

// Affects only later init calls; handles already open are unchanged.
void setUsbOnDemand(bool on) {
  State& s = state();
  std::lock_guard lk(s.mu);
  s.onDemand = on;
}

std::vector<std::string> driverCallLog() {
  State& s = state();
  std::lock_guard lk(s.mu);
  // Returns a copy taken under the lock, so callers can read it while logging continues.
  return s.log;
}

void clearDriverCallLog() {
  State& s = state();
  std::lock_guard lk(s.mu);
  s.log.clear();
}

}  // namespace sim
