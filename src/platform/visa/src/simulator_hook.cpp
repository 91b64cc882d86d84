/*
 * Keeps the process-wide simulator factory behind a mutex. When TQVISA_SIM is set and not empty,
 * sessions are opened through that factory.
 */
#include <cstdlib>
#include <mutex>

#include "backends.h"

namespace visa {

namespace {

std::mutex& hookMutex() {
  static std::mutex mu;
  return mu;
}

SimulatorFactory& hook() {
  static SimulatorFactory f;
  return f;
}

}  // namespace

void setSimulatorFactory(SimulatorFactory factory) {
  std::lock_guard lock(hookMutex());
  hook() = std::move(factory);
}

namespace detail {

bool simulationRequested() {
  const char* env = std::getenv("TQVISA_SIM");
  return env && *env;
}

ViStatus openSimulated(std::string_view rsrc, std::unique_ptr<Backend>& out) {
  SimulatorFactory f;
  {
    // The factory is copied under the lock and called outside it, so a slow open never holds the
    // mutex.
    std::lock_guard lock(hookMutex());
    f = hook();
  }
  if (!f) return VI_ERROR_RSRC_NFOUND;
  const ViStatus st = f(rsrc, out);
  // A success that leaves out empty still counts as not found.
  if (st >= VI_SUCCESS && !out) return VI_ERROR_RSRC_NFOUND;
  return st;
}

}  // namespace detail

}  // namespace visa
