// Fake libtqka61_32.so: the USB spectrum analyzer driver's entry points on the
// simulated bench. Built a second time without tqka61_readCompleteSweepData (partial/).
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

TQFAKE_EXPORT TqDrvStatus tqka61_init(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi) {
  TqSimUsbCall c = blank("tqka61_init", 0);
  c.rsrc = rsrc;
  c.i[0] = idQuery;
  c.i[1] = reset;
  TqDrvStatus st = forward(line("tqka61_init", str(rsrc), num(idQuery), num(reset), ptr(vi)), c);
  if (vi) *vi = st >= 0 ? c.handle : 0;
  return st;
}

TQFAKE_EXPORT TqDrvStatus tqka61_confSweep(TqDrvHandle vi, std::int32_t single, std::int32_t reserved) {
  TqSimUsbCall c = blank("tqka61_confSweep", vi);
  c.i[0] = single;
  c.i[1] = reserved;
  return forward(line("tqka61_confSweep", num(vi), num(single), num(reserved)), c);
}

TQFAKE_EXPORT TqDrvStatus tqka61_confSweepPoints(TqDrvHandle vi, std::int32_t points) {
  TqSimUsbCall c = blank("tqka61_confSweepPoints", vi);
  c.i[0] = points;
  return forward(line("tqka61_confSweepPoints", num(vi), num(points)), c);
}

TQFAKE_EXPORT TqDrvStatus tqka61_close(TqDrvHandle vi) {
  TqSimUsbCall c = blank("tqka61_close", vi);
  return forward(line("tqka61_close", num(vi)), c);
}

TQFAKE_EXPORT TqDrvStatus tqka61_configureBandwidth(TqDrvHandle vi, std::int32_t rbwIndex, std::int32_t vbwIndex) {
  TqSimUsbCall c = blank("tqka61_configureBandwidth", vi);
  c.i[0] = rbwIndex;
  c.i[1] = vbwIndex;
  return forward(line("tqka61_configureBandwidth", num(vi), num(rbwIndex), num(vbwIndex)), c);
}

TQFAKE_EXPORT TqDrvStatus tqka61_confSpanCenterFrq(TqDrvHandle vi, std::int32_t mode, double spanHz, double centerHz) {
  TqSimUsbCall c = blank("tqka61_confSpanCenterFrq", vi);
  c.i[0] = mode;
  c.d[0] = spanHz;
  c.d[1] = centerHz;
  return forward(line("tqka61_confSpanCenterFrq", num(vi), num(mode), dbl(spanHz), dbl(centerHz)), c);
}

#ifndef TQFAKE_PARTIAL
TQFAKE_EXPORT TqDrvStatus tqka61_readCompleteSweepData(TqDrvHandle vi, double* values250, std::int32_t* count) {
  TqSimUsbCall c = blank("tqka61_readCompleteSweepData", vi);
  double v[250] = {};
  std::int32_t n = 0;
  c.outD = v;
  c.outCount = &n;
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
  TqSimUsbCall c = blank("tqka61_confRefLevel", vi);
  c.d[0] = dBm;
  return forward(line("tqka61_confRefLevel", num(vi), dbl(dBm)), c);
}

TQFAKE_EXPORT TqDrvStatus tqka61_confReferenceOsc(TqDrvHandle vi, TqDrvBool external) {
  TqSimUsbCall c = blank("tqka61_confReferenceOsc", vi);
  c.i[0] = external;
  return forward(line("tqka61_confReferenceOsc", num(vi), num(external)), c);
}

TQFAKE_EXPORT TqDrvStatus tqka61_confSweepTime(TqDrvHandle vi, double seconds) {
  TqSimUsbCall c = blank("tqka61_confSweepTime", vi);
  c.d[0] = seconds;
  return forward(line("tqka61_confSweepTime", num(vi), dbl(seconds)), c);
}

TQFAKE_EXPORT TqDrvStatus tqka61_getSweepTime(TqDrvHandle vi, double* seconds) {
  TqSimUsbCall c = blank("tqka61_getSweepTime", vi);
  double t = 0;
  c.outD = &t;
  TqDrvStatus st = forward(line("tqka61_getSweepTime", num(vi), ptr(seconds)), c);
  if (seconds) *seconds = t;
  return st;
}

TQFAKE_EXPORT TqDrvStatus tqka61_actSendTrg(TqDrvHandle vi) {
  TqSimUsbCall c = blank("tqka61_actSendTrg", vi);
  return forward(line("tqka61_actSendTrg", num(vi)), c);
}

TQFAKE_LOG_EXPORTS(tqka61)
