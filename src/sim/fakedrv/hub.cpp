// libtqsim_hub.so: one pointer shared by everything in a process, so that fake
// driver libraries loaded with dlopen find the simulated bench of their host.
#include <atomic>

#include "sim/bridge.h"

namespace {
std::atomic<const TqSimBridge*> gBridge{nullptr};
}

extern "C" {

__attribute__((visibility("default"))) void tqsim_hub_set(const TqSimBridge* bridge) { gBridge.store(bridge); }

__attribute__((visibility("default"))) const TqSimBridge* tqsim_hub_get(void) { return gBridge.load(); }

}  // extern "C"
