// Analyzer settings operations: sweep mode, display update, reference level,
// attenuation, bandwidths, sweep time, centre frequency and span, the legacy
// receivers' IF bandwidth and detector, and the adjacent-channel power set-up and
// results. Each chooses the command dialect by the device type code; a type it does
// not handle gets nothing sent and the result 0.
#pragma once

#include "tqdevlib/devrec.h"

// All return 0 on success, otherwise the VISA or driver status of the failed call.
int tqAna_SetSweep(int session, int type, int continuous);
int tqAna_SetDispl(int session, int type, int on);
int tqAna_SetRefLv(int session, int type, double dBm);
// att and automatic by reference: a legacy receiver's own attenuation is read back
// into att after a manual setting.
int tqAna_SetAtten(int session, int type, int& att, int& automatic);
// 0 selects the automatic setting where the instrument has one.
int tqAna_SetRbw(int session, int type, double Hz);
int tqAna_SetVbw(int session, int type, double Hz);
int tqAna_SetSwt(int session, int type, double s);
// Writes s only for a type with a sweep-time query, and only a value: a reply that
// overflows, says NAN or INF or is SCPI's 9.91E37 or +-9.9E37 for "no result" gives
// TQ_ERROR_NOT_FINITE (status.h).
int tqAna_GetSwt(int session, int type, double& s);
int tqAna_SetFrq(int session, int type, double Hz);
int tqAna_SetSpn(int session, int type, double Hz);
// The receiver's own IF bandwidth is read back into Hz.
int tqAna_SetIfBw(int session, int type, int& Hz);
// detector 0 average, 1 peak, 2 quasi-peak; another code gives
// VI_ERROR_INV_PARAMETER on the types that have a detector command.
int tqAna_SetDet(int session, int type, int detector);

// Adjacent-channel power.
int tqAna_SetCbwSpc(int session, int type, double bandwidth, double spacing);
int tqAna_SetAcpRel(int session, int type, int relative);
// Sets second and third to 0.0, then (for the types with the ACP result) runs one
// single sweep and reads the three results. A reply that does not hold three
// numbers gives VI_ERROR_INV_FMT, one with a number that is not finite
// TQ_ERROR_NOT_FINITE, and either leaves the results as they were.
int tqAna_GetNpr(int session, int type, double& first, double& second, double& third);
// The whole ACP set-up on the record's session, ending with the return to local.
int tqAna_SetAcpCfg(DevRec& dev);
