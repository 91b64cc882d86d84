// The bridge between the fake driver libraries (fake USB instrument drivers, fake
// GPIB library) and the simulated bench of the process they are loaded into.
//
// The libraries are shared objects loaded with dlopen by code that knows nothing of
// the simulator. They reach the bench through libtqsim_hub.so, which holds one
// pointer to a TqSimBridge table: installBridge() (called by installInProcess())
// stores this process's table there. A library that finds no table uses a private
// bench of its own (loaded from the environment variable TQSIM_BENCH, a value of the
// TQVISA_SIM kind; USB instruments are then made on demand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {

// One USB driver call, packed by the fake driver library.
struct TqSimUsbCall {
  const char* fn;      // entry point name, e.g. "tqkm64_init"
  const char* rsrc;    // init: resource name
  std::uint32_t handle;  // driver handle (init: written back)
  std::int32_t i[3];   // integer and boolean arguments, in order
  double d[2];         // floating-point arguments, in order
  double* outD;        // result of get*/readMeasurement; sweep data (250 values)
  std::int32_t* outCount;  // count of sweep data
  char* text;          // driver revision (textSize bytes, terminated)
  std::size_t textSize;
  char* text2;         // instrument revision (may be null)
  std::size_t text2Size;
};

// Results of the message calls: 0 done, 1 time-out, 2 connection lost, 3 not found,
// 4 refused, 5 bad name, 6 bad id.
struct TqSimBridge {
  int version;  // 1
  std::int32_t (*usb)(TqSimUsbCall* call);
  void (*log)(const char* line);  // a fake library's call log line
  int (*open)(const char* rsrc, std::uint32_t* id);
  int (*write)(std::uint32_t id, const char* data, std::size_t n, int end);
  // termChar -1: none. *delayMs: hold the data back that long.
  int (*read)(std::uint32_t id, char* buf, std::size_t max, int termChar, std::uint32_t timeoutMs,
              std::size_t* got, int* end, int* delayMs);
  int (*readStb)(std::uint32_t id, std::uint8_t* stb);
  int (*clear)(std::uint32_t id);
  int (*local)(std::uint32_t id);
  int (*remote)(std::uint32_t id);
  int (*close)(std::uint32_t id);
};

// In libtqsim_hub.so.
void tqsim_hub_set(const TqSimBridge* bridge);
const TqSimBridge* tqsim_hub_get(void);

}  // extern "C"

namespace sim {

// This process's bridge table over processBench()/processFaults().
const TqSimBridge* localBridge();
// Stores localBridge() in the hub.
void installBridge();
// USB instruments missing from the bench are made on demand when on (the fake
// libraries' private bench), refused when off (default).
void setUsbOnDemand(bool on);

// Every line a fake library logged through the bridge, in order; and clearing it.
std::vector<std::string> driverCallLog();
void clearDriverCallLog();

}  // namespace sim
