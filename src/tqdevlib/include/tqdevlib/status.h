// Statuses of the instrument library's own, beside the VISA and driver statuses that
// the operations pass on; in the range VISA leaves to vendors for their own errors.
#pragma once

// A reading that cannot be expressed in dBm: the USB analyzer returned no sweep
// values or a mean of zero, the power sensor read exactly 0 W (the logarithm of
// zero).
inline constexpr int TQ_ERROR_NO_LEVEL = static_cast<int>(0xBFFC0A01u);

// A reply whose number is no finite value: too large for a double (1E400, a
// number of 400 digits), the texts NAN and INF, or the numbers SCPI sends when
// there is no valid result (9.91E37 for not a number, +9.9E37 and -9.9E37 for the
// infinities, and anything larger); or a driver library's reading that is NAN or
// infinite. The reading or read-back fails instead of giving 0, a NaN or a level
// of 9.91E37.
inline constexpr int TQ_ERROR_NOT_FINITE = static_cast<int>(0xBFFC0A02u);
// Status of a reading whose wait was ended by the application's wait hook (the
// operator stopped the run): nothing was read.
inline constexpr int TQ_ERROR_WAIT_STOPPED = static_cast<int>(0xBFFC0A03u);
