// Generator operations: RF output, level and frequency (set and read back), the
// range checks run before a measurement, IQ modulation, IF input, output
// attenuator and the user level-correction table. Each operation chooses the
// command dialect by the device type code; a type it does not handle gets nothing
// sent and the result 0.
#pragma once

// All return 0 on success, otherwise the VISA or driver status of the failed call.
int tqGen_SetRfOn(int session, int type, int on);
int tqGen_SetRfLvl(int session, int type, double dBm);
// Writes dBm only for a type with a read-back command, and only a value: a reply
// that overflows, says NAN or INF or is SCPI's 9.91E37 or +-9.9E37 for "no result"
// gives TQ_ERROR_NOT_FINITE (status.h).
int tqGen_GetRfLvl(int session, int type, double& dBm);
int tqGen_SetRfFrq(int session, int type, double Hz);
// Writes Hz likewise. The USB generator (28) is set to the whole 10 Hz of Hz.
int tqGen_GetRfFrq(int session, int type, double& Hz);

// Range checks: set the value, read it back, compare both rounded to whole
// numbers. 0 accepted (also for session 0, where nothing is sent), -1 refused or
// failed. A type with a set command but no read-back command (46) is judged by the
// set command's status alone.
int tqGen_ChkLvl(int session, int type, double dBm);
int tqGen_ChkFrq(int session, int type, double Hz);

int tqGen_SetIQMod(int session, int type, int on);
int tqGen_SetIFIOn(int session, int type, int on);
int tqGen_SetAtten(int session, int type, double dB);

// User level correction of the SCPI generators (first and second RF path).
int tqGen_UCorSta(int session, int type, int on);
// Deletes every correction table whose name starts with "UCOR".
int tqGen_UCorDel(int session, int type);
// Writes table "UCOR0" from count frequencies (MHz) and losses (dB). A count below
// 1, missing arrays or lists too long for the 3200-character command text give
// VI_ERROR_INV_PARAMETER before anything is sent.
int tqGen_UCorSet(int session, int type, const double* freqMHz, const double* lossdB, int count);

// Longest command text of tqGen_UCorSet (characters).
inline constexpr int kUCorCmdLen = 3200;
