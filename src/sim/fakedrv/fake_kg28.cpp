// Fake libtqkg28_32.so: the USB signal generator driver's entry points on the
// simulated bench. Built a second time without tqkg28_getCWFreq (partial/).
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

TqDrvStatus getDouble(const char* fn, TqDrvHandle vi, double* out) {
  TqSimUsbCall c = blank(fn, vi);
  double v = 0;
  c.outD = &v;
  TqDrvStatus st = forward(line(fn, num(vi), ptr(out)), c);
  if (out) *out = v;
  return st;
}
}  // namespace

TQFAKE_EXPORT TqDrvStatus tqkg28_init(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi) {
  TqSimUsbCall c = blank("tqkg28_init", 0);
  c.rsrc = rsrc;
  c.i[0] = idQuery;
  c.i[1] = reset;
  TqDrvStatus st = forward(line("tqkg28_init", str(rsrc), num(idQuery), num(reset), ptr(vi)), c);
  if (vi) *vi = st >= 0 ? c.handle : 0;
  return st;
}

TQFAKE_EXPORT TqDrvStatus tqkg28_close(TqDrvHandle vi) {
  TqSimUsbCall c = blank("tqkg28_close", vi);
  return forward(line("tqkg28_close", num(vi)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_setRFOutputState(TqDrvHandle vi, TqDrvBool on) {
  TqSimUsbCall c = blank("tqkg28_setRFOutputState", vi);
  c.i[0] = on;
  return forward(line("tqkg28_setRFOutputState", num(vi), num(on)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_setRFLevel(TqDrvHandle vi, double dBm) {
  TqSimUsbCall c = blank("tqkg28_setRFLevel", vi);
  c.d[0] = dBm;
  return forward(line("tqkg28_setRFLevel", num(vi), dbl(dBm)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_getRFLevel(TqDrvHandle vi, double* dBm) {
  return getDouble("tqkg28_getRFLevel", vi, dBm);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_setCWFreq(TqDrvHandle vi, double hz) {
  TqSimUsbCall c = blank("tqkg28_setCWFreq", vi);
  c.d[0] = hz;
  return forward(line("tqkg28_setCWFreq", num(vi), dbl(hz)), c);
}

#ifndef TQFAKE_PARTIAL
TQFAKE_EXPORT TqDrvStatus tqkg28_getCWFreq(TqDrvHandle vi, double* hz) { return getDouble("tqkg28_getCWFreq", vi, hz); }
#endif

TQFAKE_EXPORT TqDrvStatus tqkg28_configureRefOscilator(TqDrvHandle vi, std::int32_t source, std::int32_t external,
                                                       std::int32_t mode) {
  TqSimUsbCall c = blank("tqkg28_configureRefOscilator", vi);
  c.i[0] = source;
  c.i[1] = external;
  c.i[2] = mode;
  return forward(line("tqkg28_configureRefOscilator", num(vi), num(source), num(external), num(mode)), c);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_setVectorState(TqDrvHandle vi, TqDrvBool on) {
  TqSimUsbCall c = blank("tqkg28_setVectorState", vi);
  c.i[0] = on;
  return forward(line("tqkg28_setVectorState", num(vi), num(on)), c);
}

TQFAKE_LOG_EXPORTS(tqkg28)
