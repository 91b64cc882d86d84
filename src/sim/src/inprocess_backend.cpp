// The in-process VISA backend: VISA operations turned into channel operations on
// the process's simulated bench.
#include "sim/inprocess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "sim/bench_text.h"
#include "sim/bridge.h"
#include "sim/channel.h"

namespace sim {

using namespace visa;

namespace {

// NotFound and Refused both become resource-not-found, so to a VISA caller a refused open looks
// like a missing instrument. Any other value maps to a system error.
ViStatus toStatus(IoResult r) {
  switch (r) {
    case IoResult::Ok: return VI_SUCCESS;
    case IoResult::Timeout: return VI_ERROR_TMO;
    case IoResult::ConnLost: return VI_ERROR_CONN_LOST;
    case IoResult::BadName: return VI_ERROR_INV_RSRC_NAME;
    case IoResult::NotFound:
    case IoResult::Refused: return VI_ERROR_RSRC_NFOUND;
  }
  return VI_ERROR_SYSTEM_ERROR;
}

class InProcessBackend final : public Backend {
 public:
  explicit InProcessBackend(std::unique_ptr<Channel> ch) : ch_(std::move(ch)) {}

  // There are no partial writes: on success the whole buffer counts as written, and on failure
  // written stays 0.
  ViStatus write(const ViByte* buf, std::size_t count, std::size_t& written, const IoSettings& io) override {
    written = 0;
    IoResult r = ch_->write(std::string_view(reinterpret_cast<const char*>(buf), count), io.sendEnd);
    if (r == IoResult::Ok) written = count;
    return toStatus(r);
  }

  ViStatus read(ViByte* buf, std::size_t count, std::size_t& got, const IoSettings& io) override {
    got = 0;
    Channel::ReadOut out;
    // -1 tells the channel that no termination character is in use.
    IoResult r = ch_->read(reinterpret_cast<char*>(buf), count, io.termCharEnabled ? io.termChar : -1,
                           io.timeoutMs, out);
    if (r != IoResult::Ok) return toStatus(r);
    // A delay reported by the channel is slept here, after the bytes are already in buf and before
    // the status is returned.
    if (out.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(out.delayMs));
    got = out.got;
    // The termination character takes precedence over END. A read that ends with neither filled
    // the buffer, so it reports the maximum count.
    if (out.termChar) return VI_SUCCESS_TERM_CHAR;
    if (out.end) return VI_SUCCESS;
    return VI_SUCCESS_MAX_CNT;
  }

  ViStatus readStb(ViUInt16& stb, const IoSettings&) override {
    std::uint8_t b = 0;
    IoResult r = ch_->readStb(b);
    // stb is assigned even when the channel fails, in which case it stays at b's initial 0 unless
    // the channel set it.
    stb = b;
    return toStatus(r);
  }

  ViStatus clear(const IoSettings&) override { return toStatus(ch_->clear()); }

  // Deasserting and go-to-local modes put the instrument in local. Modes that address it put it in
  // remote. A plain REN assert addresses nothing, so it changes nothing. Any other mode is
  // invalid.
  ViStatus gpibControlRen(ViUInt16 mode, const IoSettings&) override {
    switch (mode) {
      case VI_GPIB_REN_DEASSERT:
      case VI_GPIB_REN_DEASSERT_GTL:
      case VI_GPIB_REN_ADDRESS_GTL: return toStatus(ch_->local());
      case VI_GPIB_REN_ASSERT_ADDRESS:
      case VI_GPIB_REN_ASSERT_LLO:
      case VI_GPIB_REN_ASSERT_ADDRESS_LLO: return toStatus(ch_->remote());
      case VI_GPIB_REN_ASSERT: return VI_SUCCESS;
      default: return VI_ERROR_INV_MODE;
    }
  }

  // TQIB_ATTR_LOCAL is honoured only on addresses starting with "TQIB". Serial line settings are
  // accepted and ignored on "ASRL" addresses. Every other attribute is reported as unsupported.
  ViStatus setAttribute(ViAttr attr, ViAttrState value) override {
    const std::string& key = ch_->address();
    if (attr == TQIB_ATTR_LOCAL && key.rfind("TQIB", 0) == 0) return toStatus(ch_->local());
    if (key.rfind("ASRL", 0) == 0) {
      switch (attr) {
        case VI_ATTR_ASRL_BAUD:
        case VI_ATTR_ASRL_DATA_BITS:
        case VI_ATTR_ASRL_PARITY:
        case VI_ATTR_ASRL_STOP_BITS:
        case VI_ATTR_ASRL_FLOW_CNTRL:
        case VI_ATTR_ASRL_END_IN:
        case VI_ATTR_ASRL_END_OUT:
        case VI_ATTR_ASRL_XON_CHAR:
        case VI_ATTR_ASRL_XOFF_CHAR: return VI_SUCCESS;  // a simulated line has no speed
        default: break;
      }
    }
    (void)value;
    return VI_ERROR_NSUP_ATTR;
  }

 private:
  std::unique_ptr<Channel> ch_;
};

// Serialises both the check of gLoaded and the bench load, so two opens do not load the same bench
// twice.
std::mutex gLoadMu;
std::string gLoaded;  // the TQVISA_SIM value loaded last

bool loadLocked(std::string_view value, std::string* error) {
  // gLoaded is set before the load is tried, so a value that fails is not retried on every open.
  gLoaded = std::string(value);
  // "process" loads nothing and leaves whatever bench the process has built.
  if (value == "process") return true;
  try {
    loadBench(resolveBenchText(value), processBench(), processFaults());
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    std::fprintf(stderr, "simulated bench: %s\n", e.what());
    return false;
  }
}

}  // namespace

std::unique_ptr<Backend> makeInProcessBackend(std::unique_ptr<Channel> channel) {
  return std::make_unique<InProcessBackend>(std::move(channel));
}

bool loadProcessBench(std::string_view value, std::string* error) {
  std::lock_guard lk(gLoadMu);
  return loadLocked(value, error);
}

// When TQVISA_SIM is set, non-empty and different from the last value loaded, the bench is
// reloaded before the channel opens. A failed load is only printed and does not stop the open.
ViStatus openInProcess(std::string_view rsrc, std::unique_ptr<Backend>& out) {
  {
    std::lock_guard lk(gLoadMu);
    const char* env = std::getenv("TQVISA_SIM");
    if (env && *env && gLoaded != env) loadLocked(env, nullptr);
  }
  std::unique_ptr<Channel> ch;
  IoResult r = Channel::open(processBench(), processFaults(), rsrc, ch);
  if (r != IoResult::Ok) return toStatus(r);
  out = makeInProcessBackend(std::move(ch));
  return VI_SUCCESS;
}

void installInProcess() {
  // The simulator factory is registered before the bridge is installed.
  setSimulatorFactory([](std::string_view rsrc, std::unique_ptr<Backend>& out) { return openInProcess(rsrc, out); });
  installBridge();
}

}  // namespace sim
