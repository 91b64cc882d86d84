// Fake libtqkm64_32.so: the USB power sensor driver's entry points on the simulated
// bench. Built a second time without tqkm64_meass_readMeasurement (partial/).
#include "fake_common.h"
#include "tqdevlib/drvlib_api.h"

using namespace fakedrv;

namespace {
TqSimUsbCall blank(const char* fn, TqDrvHandle vi) {
  TqSimUsbCall c{};
  c.fn = fn;
  c.handle = vi;
  return c;
}
}  // namespace

TQFAKE_EXPORT TqDrvStatus tqkm64_init(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi) {
  TqSimUsbCall c = blank("tqkm64_init", 0);
  c.rsrc = rsrc;
  c.i[0] = idQuery;
  c.i[1] = reset;
  TqDrvStatus st = forward(line("tqkm64_init", str(rsrc), num(idQuery), num(reset), ptr(vi)), c);
  if (vi) *vi = st >= 0 ? c.handle : 0;
  return st;
}

TQFAKE_EXPORT TqDrvStatus tqkm64_revision_query(TqDrvHandle vi, char* driverRev, char* instrRev) {
  TqSimUsbCall c = blank("tqkm64_revision_query", vi);
  // The caller's texts hold 59 characters.
  c.text = driverRev;
  c.textSize = driverRev ? 59 : 0;
  c.text2 = instrRev;
  c.text2Size = instrRev ? 59 : 0;
  return forward(line("tqkm64_revision_query", num(vi), ptr(driverRev), ptr(instrRev)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_close(TqDrvHandle vi) {
  TqSimUsbCall c = blank("tqkm64_close", vi);
  return forward(line("tqkm64_close", num(vi)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_chans_zero(TqDrvHandle vi) {
  TqSimUsbCall c = blank("tqkm64_chans_zero", vi);
  return forward(line("tqkm64_chans_zero", num(vi)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_avg_configureAvgAuto(TqDrvHandle vi, std::int32_t channel, std::int32_t resolution) {
  TqSimUsbCall c = blank("tqkm64_avg_configureAvgAuto", vi);
  c.i[0] = channel;
  c.i[1] = resolution;
  return forward(line("tqkm64_avg_configureAvgAuto", num(vi), num(channel), num(resolution)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_range_setAutoEnabled(TqDrvHandle vi, std::int32_t channel, TqDrvBool enabled) {
  TqSimUsbCall c = blank("tqkm64_range_setAutoEnabled", vi);
  c.i[0] = channel;
  c.i[1] = enabled;
  return forward(line("tqkm64_range_setAutoEnabled", num(vi), num(channel), num(enabled)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_chan_setInitContinuousEnabled(TqDrvHandle vi, std::int32_t channel,
                                                               TqDrvBool enabled) {
  TqSimUsbCall c = blank("tqkm64_chan_setInitContinuousEnabled", vi);
  c.i[0] = channel;
  c.i[1] = enabled;
  return forward(line("tqkm64_chan_setInitContinuousEnabled", num(vi), num(channel), num(enabled)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkm64_chan_setCorrectionFrequency(TqDrvHandle vi, std::int32_t channel, double hz) {
  TqSimUsbCall c = blank("tqkm64_chan_setCorrectionFrequency", vi);
  c.i[0] = channel;
  c.d[0] = hz;
  return forward(line("tqkm64_chan_setCorrectionFrequency", num(vi), num(channel), dbl(hz)), c);
}

#ifndef TQFAKE_PARTIAL
TQFAKE_EXPORT TqDrvStatus tqkm64_meass_readMeasurement(TqDrvHandle vi, std::int32_t channel, std::uint32_t timeoutMs,
                                                       double* watts) {
  TqSimUsbCall c = blank("tqkm64_meass_readMeasurement", vi);
  c.i[0] = channel;
  c.i[1] = static_cast<std::int32_t>(timeoutMs);
  double w = 0;
  c.outD = &w;
  TqDrvStatus st = forward(line("tqkm64_meass_readMeasurement", num(vi), num(channel), num(timeoutMs), ptr(watts)), c);
  if (watts) *watts = w;
  return st;
}
#endif

TQFAKE_EXPORT TqDrvStatus tqkm64_chan_abort(TqDrvHandle vi, std::int32_t channel) {
  TqSimUsbCall c = blank("tqkm64_chan_abort", vi);
  c.i[0] = channel;
  return forward(line("tqkm64_chan_abort", num(vi), num(channel)), c);
}

TQFAKE_LOG_EXPORTS(tqkm64)
