// Fake libtqkg28_32.so: the USB signal generator driver's entry points on the
// simulated bench. Built a second time without tqkg28_getCWFreq (partial/).
#include "fake_common.h"
#include "tqdevlib/drvlib_api.h"

using namespace fakedrv;

// The call goes through initCall, so *vi is 0 when the status is negative.
TQFAKE_EXPORT TqDrvStatus tqkg28_init(const char* rsrc, TqDrvBool idQuery, TqDrvBool reset, TqDrvHandle* vi) {
  return initCall("tqkg28_init", rsrc, idQuery, reset, vi);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_close(TqDrvHandle vi) { return plainCall("tqkg28_close", vi); }

TQFAKE_EXPORT TqDrvStatus tqkg28_setRFOutputState(TqDrvHandle vi, TqDrvBool on) {
  return plainCall("tqkg28_setRFOutputState", vi, on);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_setRFLevel(TqDrvHandle vi, double dBm) {
  return plainCall("tqkg28_setRFLevel", vi, dBm);
}

TQFAKE_EXPORT TqDrvStatus tqkg28_getRFLevel(TqDrvHandle vi, double* dBm) {
  return getDoubleCall("tqkg28_getRFLevel", vi, dBm);
}

// The single double hz fills d[0], and i[] stays zero.
TQFAKE_EXPORT TqDrvStatus tqkg28_setCWFreq(TqDrvHandle vi, double hz) { return plainCall("tqkg28_setCWFreq", vi, hz); }

#ifndef TQFAKE_PARTIAL
// *hz is written even when the status is negative, and is 0 unless the bridge wrote a value.
TQFAKE_EXPORT TqDrvStatus tqkg28_getCWFreq(TqDrvHandle vi, double* hz) {
  return getDoubleCall("tqkg28_getCWFreq", vi, hz);
}
#endif

// Three integers fill all of i[]. plainCall's static_assert would refuse a fourth.
TQFAKE_EXPORT TqDrvStatus tqkg28_configureRefOscilator(TqDrvHandle vi, std::int32_t source, std::int32_t external,
                                                       std::int32_t mode) {
  return plainCall("tqkg28_configureRefOscilator", vi, source, external, mode);
}

// on goes to i[0], like setRFOutputState.
TQFAKE_EXPORT TqDrvStatus tqkg28_setVectorState(TqDrvHandle vi, TqDrvBool on) {
  return plainCall("tqkg28_setVectorState", vi, on);
}

// Exports tqkg28_fakelog_count, _line and _clear over this library's call log.
TQFAKE_LOG_EXPORTS(tqkg28)
