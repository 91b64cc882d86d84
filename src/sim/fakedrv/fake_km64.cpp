// Fake libtqkm64_32.so: the USB power sensor driver's entry points on the simulated
// bench. Built a second time without tqkm64_meass_readMeasurement (partial/).
#include "fake_common.h"
#include "tqdevlib/drvlib_api.h"

using namespace fakedrv;

TQFAKE_EXPORT TqDrvStatus tqkm64_init(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi) {
  return initCall("tqkm64_init", rsrc, idQuery, reset, vi);
}

// The bridge writes both revision texts straight into the caller's buffers, at most 59 bytes each.
// A null buffer gets size 0, so nothing is written there.
TQFAKE_EXPORT TqDrvStatus tqkm64_revision_query(TqDrvHandle vi, char* driverRev, char* instrRev) {
  TqSimUsbCall c = blankCall("tqkm64_revision_query", vi);
  // The caller's texts hold 59 characters.
  c.text = driverRev;
  c.textSize = driverRev ? 59 : 0;
  c.text2 = instrRev;
  c.text2Size = instrRev ? 59 : 0;
  return forward(line("tqkm64_revision_query", num(vi), ptr(driverRev), ptr(instrRev)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_close(TqDrvHandle vi) { return plainCall("tqkm64_close", vi); }

TQFAKE_EXPORT TqDrvStatus tqkm64_chans_zero(TqDrvHandle vi) { return plainCall("tqkm64_chans_zero", vi); }

TQFAKE_EXPORT TqDrvStatus tqkm64_avg_configureAvgAuto(TqDrvHandle vi, std::int32_t channel, std::int32_t resolution) {
  return plainCall("tqkm64_avg_configureAvgAuto", vi, channel, resolution);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_range_setAutoEnabled(TqDrvHandle vi, std::int32_t channel, TqDrvBool enabled) {
  return plainCall("tqkm64_range_setAutoEnabled", vi, channel, enabled);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_chan_setInitContinuousEnabled(TqDrvHandle vi, std::int32_t channel,
                                                               TqDrvBool enabled) {
  return plainCall("tqkm64_chan_setInitContinuousEnabled", vi, channel, enabled);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_chan_setCorrectionFrequency(TqDrvHandle vi, std::int32_t channel, double hz) {
  return plainCall("tqkm64_chan_setCorrectionFrequency", vi, channel, hz);
}

#ifndef TQFAKE_PARTIAL
// This call is packed by hand because of the unsigned timeout. It reaches the bridge as an int32_t
// in i[1], while the log line shows the unsigned value as passed.
TQFAKE_EXPORT TqDrvStatus tqkm64_meass_readMeasurement(TqDrvHandle vi, std::int32_t channel, std::uint32_t timeoutMs,
                                                       double* watts) {
  TqSimUsbCall c = blankCall("tqkm64_meass_readMeasurement", vi);
  c.i[0] = channel;
  c.i[1] = static_cast<std::int32_t>(timeoutMs);
  double w = 0;
  c.outD = &w;
  TqDrvStatus st = forward(line("tqkm64_meass_readMeasurement", num(vi), num(channel), num(timeoutMs), ptr(watts)), c);
  // *watts is written even when the status is negative, and is 0 unless the bridge wrote a value.
  if (watts) *watts = w;
  return st;
}
#endif

// channel fills i[0].
TQFAKE_EXPORT TqDrvStatus tqkm64_chan_abort(TqDrvHandle vi, std::int32_t channel) {
  return plainCall("tqkm64_chan_abort", vi, channel);
}

// Exports tqkm64_fakelog_count, _line and _clear over this library's call log.
TQFAKE_LOG_EXPORTS(tqkm64)
