// Entry points of the three USB instrument driver libraries, as the loaders
// resolve them by name (libtqkm64_32.so, libtqka61_32.so, libtqkg28_32.so).
// Every entry point returns a status in the VISA convention (0 success, negative
// error, positive warning); booleans are 16-bit.
#pragma once

#include <cstdint>

extern "C" {

using TqDrvStatus = std::int32_t;
using TqDrvHandle = std::uint32_t;
using TqDrvBool = std::uint16_t;

// Power sensor (type 64)
using TqKm64Init = TqDrvStatus (*)(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi);
using TqKm64RevisionQuery = TqDrvStatus (*)(TqDrvHandle vi, char* driverRev, char* instrRev);
using TqKm64Close = TqDrvStatus (*)(TqDrvHandle vi);
using TqKm64ChansZero = TqDrvStatus (*)(TqDrvHandle vi);
using TqKm64AvgConfigureAvgAuto = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t channel, std::int32_t resolution);
using TqKm64RangeSetAutoEnabled = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t channel, TqDrvBool enabled);
using TqKm64ChanSetInitContinuousEnabled = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t channel, TqDrvBool enabled);
using TqKm64ChanSetCorrectionFrequency = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t channel, double frequencyHz);
using TqKm64MeassReadMeasurement = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t channel, std::uint32_t timeoutMs, double* watts);
using TqKm64ChanAbort = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t channel);

// USB spectrum analyzers (types 61, 62)
using TqKa61Init = TqDrvStatus (*)(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi);
using TqKa61ConfSweep = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t single, std::int32_t reserved);
using TqKa61ConfSweepPoints = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t points);
using TqKa61Close = TqDrvStatus (*)(TqDrvHandle vi);
using TqKa61ConfigureBandwidth = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t rbwIndex, std::int32_t vbwIndex);
using TqKa61ConfSpanCenterFrq = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t mode, double spanHz, double centerHz);
using TqKa61ReadCompleteSweepData = TqDrvStatus (*)(TqDrvHandle vi, double* values250, std::int32_t* count);
using TqKa61ConfRefLevel = TqDrvStatus (*)(TqDrvHandle vi, double dBm);
using TqKa61ConfReferenceOsc = TqDrvStatus (*)(TqDrvHandle vi, TqDrvBool external);
using TqKa61ConfSweepTime = TqDrvStatus (*)(TqDrvHandle vi, double seconds);
using TqKa61GetSweepTime = TqDrvStatus (*)(TqDrvHandle vi, double* seconds);
using TqKa61ActSendTrg = TqDrvStatus (*)(TqDrvHandle vi);

// USB signal generator (type 28)
using TqKg28Init = TqDrvStatus (*)(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi);
using TqKg28Close = TqDrvStatus (*)(TqDrvHandle vi);
using TqKg28SetRFOutputState = TqDrvStatus (*)(TqDrvHandle vi, TqDrvBool on);
using TqKg28SetRFLevel = TqDrvStatus (*)(TqDrvHandle vi, double dBm);
using TqKg28GetRFLevel = TqDrvStatus (*)(TqDrvHandle vi, double* dBm);
using TqKg28SetCWFreq = TqDrvStatus (*)(TqDrvHandle vi, double hz);
using TqKg28GetCWFreq = TqDrvStatus (*)(TqDrvHandle vi, double* hz);
using TqKg28ConfigureRefOscilator = TqDrvStatus (*)(TqDrvHandle vi, std::int32_t source, std::int32_t external, std::int32_t mode);
using TqKg28SetVectorState = TqDrvStatus (*)(TqDrvHandle vi, TqDrvBool on);

}  // extern "C"

// Library base names; the loader asks dlopen for "lib<name>.so" (the system's search
// order, LD_LIBRARY_PATH included, finds it).
inline constexpr const char* kKm64LibName = "tqkm64_32";
inline constexpr const char* kKa61LibName = "tqka61_32";
inline constexpr const char* kKg28LibName = "tqkg28_32";
