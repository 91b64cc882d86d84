// The analyzer's fixed-frequency measurement state, the power reading of one sweep
// point and meter zeroing.
#pragma once

#include <cstdint>

#include "tqdevlib/devrec.h"
#include "tqdevlib/status.h"

// Most sweep values the USB analyzer's driver may deliver per reading.
inline constexpr int kKaSweepValues = 250;

// Puts the analyzer into its fixed-frequency power-measurement state. an and ka are
// copies; kr receives the attenuation and IF bandwidth a legacy receiver reports.
int tqAna_SetFreCfg(DevRec an, KaSet ka, KrSet& kr);

// Tunes to Hz, waits delay seconds, takes one reading into dBm (set to 0.0 first).
// marker: place the marker at markerPos (s); fast: read the marker (1) or the RMS
// result (0). A reading that yields no number, or no finite one (also SCPI's
// 9.91E37 and +-9.9E37 for "no result", TQ_ERROR_NOT_FINITE), returns a nonzero
// status; dBm then holds 0.0 unless a partly received reply gave a finite level.
int tqAna_GetPower(int session, int type, double Hz, double& dBm, double delay,
                   int marker, double markerPos, int fast);

// Zeroes a power meter or power sensor; -1 when a KM66 reports that zeroing failed.
int tqMtr_SetZero(int session, int type);

namespace tq {

// The settling and zeroing waits and the clock that bounds the status-byte polls.
// Tests replace them so that a 6-second zeroing wait or a poll time-out costs no
// time; null members restore the real ones.
struct Pace {
  void (*wait)(double seconds) = nullptr;
  std::int64_t (*nowMs)() = nullptr;
};
void setPace(const Pace& pace);
std::int64_t paceNowMs();

// The application's part in the waits: with a hook installed, a wait runs in
// slices of at most kWaitSliceMs with the hook before each slice and once at its
// end, and a status-byte poll calls it between reads. The hook may process the
// application's events; a nonzero result ends the wait at once. nullptr removes it.
using WaitHook = int (*)();
inline constexpr std::int64_t kWaitSliceMs = 20;
void setWaitHook(WaitHook hook);

// Waits seconds (no hook: in one piece). 0 when waited, TQ_ERROR_WAIT_STOPPED when
// the hook ended the wait.
int paceWait(double seconds);
// Between the reads of a poll: the hook once (nothing without a hook). 0, or
// TQ_ERROR_WAIT_STOPPED when the hook asks to stop.
int paceYield();

}  // namespace tq
