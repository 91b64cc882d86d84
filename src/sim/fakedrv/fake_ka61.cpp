// Fake libtqka61_32.so: the USB spectrum analyzer driver's entry points on the
// simulated bench. Built a second time without tqka61_readCompleteSweepData (partial/).
#include "fake_common.h"
#include "tqdevlib/drvlib_api.h"

using namespace fakedrv;

// idQuery and reset go into i[0] and i[1]. *vi receives the new handle, or 0 when the status is
// negative.
TQFAKE_EXPORT TqDrvStatus tqka61_init(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi) {
  return initCall("tqka61_init", rsrc, idQuery, reset, vi);
}

// plainCall puts integers into i[] in order: single goes to i[0] and reserved to i[1].
TQFAKE_EXPORT TqDrvStatus tqka61_confSweep(TqDrvHandle vi, std::int32_t single, std::int32_t reserved) {
  return plainCall("tqka61_confSweep", vi, single, reserved);
}

TQFAKE_EXPORT TqDrvStatus tqka61_confSweepPoints(TqDrvHandle vi, std::int32_t points) {
  return plainCall("tqka61_confSweepPoints", vi, points);
}

TQFAKE_EXPORT TqDrvStatus tqka61_close(TqDrvHandle vi) { return plainCall("tqka61_close", vi); }

TQFAKE_EXPORT TqDrvStatus tqka61_configureBandwidth(TqDrvHandle vi, std::int32_t rbwIndex, std::int32_t vbwIndex) {
  return plainCall("tqka61_configureBandwidth", vi, rbwIndex, vbwIndex);
}

// mode goes to i[0], spanHz to d[0] and centerHz to d[1]. The log line lists them after the handle
// in that order.
TQFAKE_EXPORT TqDrvStatus tqka61_confSpanCenterFrq(TqDrvHandle vi, std::int32_t mode, double spanHz, double centerHz) {
  return plainCall("tqka61_confSpanCenterFrq", vi, mode, spanHz, centerHz);
}

#ifndef TQFAKE_PARTIAL
// The bridge fills a local 250-value buffer. Its count is clamped to 0..250 before copying, so 300
// becomes 250 and -5 becomes 0. Values and count reach the caller even when the status is
// negative.
TQFAKE_EXPORT TqDrvStatus tqka61_readCompleteSweepData(TqDrvHandle vi, double* values250, std::int32_t* count) {
  TqSimUsbCall c = blankCall("tqka61_readCompleteSweepData", vi);
  double v[250] = {};
  std::int32_t n = 0;
  c.outD = v;
  c.outCount = &n;
  // The log shows only whether each output pointer is null, not the data.
  TqDrvStatus st = forward(line("tqka61_readCompleteSweepData", num(vi), ptr(values250), ptr(count)), c);
  if (n < 0) n = 0;
  if (n > 250) n = 250;
  if (values250)
    for (std::int32_t i = 0; i < n; ++i) values250[i] = v[i];
  if (count) *count = n;
  return st;
}
#endif

TQFAKE_EXPORT TqDrvStatus tqka61_confRefLevel(TqDrvHandle vi, double dBm) {
  return plainCall("tqka61_confRefLevel", vi, dBm);
}

// TqDrvBool is an integral type here, so external lands in i[0].
TQFAKE_EXPORT TqDrvStatus tqka61_confReferenceOsc(TqDrvHandle vi, TqDrvBool external) {
  return plainCall("tqka61_confReferenceOsc", vi, external);
}

TQFAKE_EXPORT TqDrvStatus tqka61_confSweepTime(TqDrvHandle vi, double seconds) {
  return plainCall("tqka61_confSweepTime", vi, seconds);
}

TQFAKE_EXPORT TqDrvStatus tqka61_getSweepTime(TqDrvHandle vi, double* seconds) {
  return getDoubleCall("tqka61_getSweepTime", vi, seconds);
}

// A call with no arguments carries only the handle, and the log line is the name and handle.
TQFAKE_EXPORT TqDrvStatus tqka61_actSendTrg(TqDrvHandle vi) { return plainCall("tqka61_actSendTrg", vi); }

TQFAKE_LOG_EXPORTS(tqka61)
