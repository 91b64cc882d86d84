// The power reading of one sweep point: tune, settle, read, convert to dBm.
#include <cmath>

#include "no_result.h"
#include "reply_scan.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/power.h"
#include "unended.h"
#include "usb_freq.h"
#include "visa/visa.h"

using visa::ViSession;
using visa::ViStatus;
using visa::viPrintf;
using visa::viQueryf;
using visa::viScanf;

namespace {

constexpr int kReplyLen = 100;  // reply text of the readings that parse their reply
constexpr std::int64_t kDefaultTmoMs = 10000;  // what the opening sets

TqDrvHandle dh(int session) { return static_cast<TqDrvHandle>(session); }

// The session's time-out, which bounds the status-byte polls.
std::int64_t sessionTmoMs(ViSession vi) {
  visa::ViUInt32 tmo = 0;
  if (visa::viGetAttribute(vi, visa::VI_ATTR_TMO_VALUE, &tmo) != 0) return kDefaultTmoMs;
  if (tmo == visa::VI_TMO_INFINITE) return kDefaultTmoMs;
  return static_cast<std::int64_t>(tmo);
}

// A status-byte read that can never succeed again ends a poll early.
bool connectionGone(ViStatus st) {
  return st == visa::VI_ERROR_CONN_LOST || st == visa::VI_ERROR_INV_OBJECT;
}

// 10 log10 of a power in mW. A driver value that is no finite number (NAN, an
// infinity, or so large that the power overflows) is no reading, as a reply
// without a finite number is; the logarithm of zero or less is not a level.
int toDbm(double mW, double& dBm) {
  if (!std::isfinite(mW)) return TQ_ERROR_NOT_FINITE;
  if (!(mW > 0.0)) return TQ_ERROR_NO_LEVEL;
  dBm = 10.0 * std::log10(mW);
  return 0;
}

int scpiAnalyzer(ViSession vi, double hz, double& dBm, double delay, int marker, double pos, int fast) {
  int st = viPrintf(vi, "FREQ:CENT %0.1lf;*WAI\n", hz);
  if (st != 0) return st;
  if ((st = tq::paceWait(delay)) != 0) return st;
  st = viPrintf(vi, "INIT;*WAI\n");
  if (st != 0) return st;
  if (!fast) return viQueryf(vi, "CALC:MARK:FUNC:SUMM:RMS:RES?\n", "%lf", &dBm);
  if (!marker) return viQueryf(vi, "CALC:MARK:MAX;Y?\n", "%lf", &dBm);
  st = viPrintf(vi, "CALC:MARK:X %0.4lf\n", pos);
  if (st != 0) return st;
  return viQueryf(vi, "CALC:MARK:Y?\n", "%lf", &dBm);
}

int ka60(ViSession vi, double hz, double& dBm, double delay) {
  int st = viPrintf(vi, "CF %0.1lf;*WAI\n", hz);
  if (st != 0) return st;
  if ((st = tq::paceWait(delay)) != 0) return st;
  st = viPrintf(vi, "SI\n");
  if (st == 0) st = viPrintf(vi, "OPR8\n");
  if (st == 0) st = viPrintf(vi, "*CLS\n");
  if (st == 0) st = viPrintf(vi, "MLN ON\n");
  if (st == 0) st = viPrintf(vi, "SI\n");
  if (st != 0) return st;
  // Completion: bit 7 of the status byte, read back to back. A failing read does not
  // end the poll, but the session's time-out does. The time-out is tested after a
  // read, so that time spent in the wait hook (a menu held open) is followed by one
  // more read before the poll gives up.
  visa::ViUInt16 stb = 0;
  std::int64_t deadline = -1;
  for (;;) {
    st = visa::viReadSTB(vi, &stb);
    if (stb & 0x80) break;
    if (connectionGone(st)) return st;
    if (deadline < 0) deadline = tq::paceNowMs() + sessionTmoMs(vi);
    else if (tq::paceNowMs() >= deadline) return st != 0 ? st : visa::VI_ERROR_TMO;
    if (const int w = tq::paceYield(); w != 0) return w;
  }
  if (st != 0) return st;
  st = viPrintf(vi, "PS\n");
  if (st != 0) return st;
  char reply[kReplyLen + 1] = {};
  st = tq::queryUnended(vi, "MFL?", "%100s", reply);
  if (st != 0) return st;
  // Two numbers separated by a comma: the frequency, then the level.
  tq::ReplyScan scan(reply, kReplyLen);
  double f = 0.0, level = 0.0;
  if (!(scan.number(f) && scan.literal(',') && scan.number(level))) return visa::VI_ERROR_INV_FMT;
  dBm = level;
  return 0;
}

int legacyReceiver(ViSession vi, double hz, double& dBm, double delay) {
  const int st = viPrintf(vi, "FR %lf;*WAI\n", hz);
  const int w = tq::paceWait(delay);
  if (st != 0) return st;
  if (w != 0) return w;
  return viQueryf(vi, "LE?;*WAI\n", "%lf", &dBm);
}

int compactReceiver(ViSession vi, double hz, double& dBm, double delay) {
  int st = viPrintf(vi, "F:C %lf;*WAI\n", hz);
  const int w = tq::paceWait(delay);
  if (st != 0) return st;
  if (w != 0) return w;
  char reply[kReplyLen + 1] = {};
  st = viQueryf(vi, "MA:PE;MA?;*WAI\n", "%100c", reply);
  // A word, a number, one separator character, the level; parsed whatever the query
  // returned, so that a partly received reply still yields its level.
  tq::ReplyScan scan(reply, kReplyLen);
  double num = 0.0;
  const bool parsed = scan.word() && scan.number(num) && scan.anyChar() && scan.number(dBm);
  if (st == 0 && !parsed) return visa::VI_ERROR_INV_FMT;
  return st;
}

int kt2Analyzer(ViSession vi, double hz, double& dBm) {
  int st = tq::writeUnended(vi, "CONF:GPRF:MEAS:RFS:FREQ %lf;*WAI", hz);
  char reply[kReplyLen + 1] = {};
  if (st == 0) st = viQueryf(vi, "READ:GPRF:MEAS:POW:RMS:CURR?\n", "%100s", reply);
  // An integer, one separator character, the level; parsed whatever the statuses.
  tq::ReplyScan scan(reply, kReplyLen);
  int code = 0;
  const bool parsed = scan.integer(code) && scan.anyChar() && scan.number(dBm);
  if (st == 0 && !parsed) return visa::VI_ERROR_INV_FMT;
  return st;
}

int usbAnalyzer(int session, double hz, double& dBm, double delay) {
  int st = drvCall(pKaFreq, dh(session), 2, 0.0, tq::whole10Hz(hz));
  if (st != 0) return st;
  if ((st = tq::paceWait(delay + 0.06)) != 0) return st;
  st = drvCall(pKaTrig, dh(session));
  if (st != 0) return st;
  double values[kKaSweepValues] = {};
  std::int32_t count = 0;
  st = drvCall(pKaData, dh(session), values, &count);
  if (st != 0) return st;
  // The array holds 250 values: a larger count is cut to it; no values is no level.
  if (count > kKaSweepValues) count = kKaSweepValues;
  if (count < 1) return TQ_ERROR_NO_LEVEL;
  double m = 0.0;
  for (int i = 0; i < count; ++i) m += values[i] / count;
  // The mean as a voltage across 50 ohms, in mW.
  return toDbm(m * m / 50.0 * 1000.0, dBm);
}

int km63(ViSession vi, double hz, double& dBm) {
  viPrintf(vi, "FREQ %0.6lf\n", hz);  // ignored
  viPrintf(vi, "TRIG:IMM\n");         // ignored
  if (const int w = tq::paceWait(0.03); w != 0) return w;
  // The meter's statuses are ignored, but a reading that yields no number fails.
  return viQueryf(vi, "READ1?\n", "%lf", &dBm);
}

int km64(int session, double hz, double& dBm, double delay) {
  int st = drvCall(pKmFreq, dh(session), 1, hz);
  if (st != 0) return st;
  if ((st = tq::paceWait(delay)) != 0) return st;
  double w = 0.0;
  st = drvCall(pKmMeas, dh(session), 1, 20000u, &w);
  if (st != 0) return st;
  return toDbm(std::fabs(w) * 1000.0, dBm);
}

int km65(ViSession vi, double& dBm) {
  viPrintf(vi, ":TRIG;*OPC?\n");  // ignored; its reply is not read here
  // Message available: bit 4 of the status byte, read every 0.1 s until the
  // session's time-out has passed. Whether the time is up is taken before each
  // pass's wait, so that time spent in the wait hook (a menu held open) is
  // followed by one more read before the poll gives up.
  visa::ViUInt16 stb = 0;
  std::int64_t tmo = -1, waited = 0, deadline = 0;
  for (;;) {
    const ViStatus st = visa::viReadSTB(vi, &stb);
    if (!(stb & 0x10) && connectionGone(st)) return st;
    const bool late = tmo >= 0 && (waited >= tmo || tq::paceNowMs() >= deadline);
    if (const int w = tq::paceWait(0.1); w != 0) return w;
    if (stb & 0x10) break;
    if (late) return visa::VI_ERROR_TMO;
    if (tmo < 0) {
      tmo = sessionTmoMs(vi);
      deadline = tq::paceNowMs() + tmo;
    }
    waited += 100;
  }
  return viQueryf(vi, ":SENS1:DATA?\n", "%lf", &dBm);
}

int km66(ViSession vi, double hz, double& dBm, double delay) {
  int st = viPrintf(vi, "INP:NSEL 1\n");
  if (st == 0) st = viPrintf(vi, "SENS:CORR:FREF %0.6e MHZ\n", hz / 1e6);
  if (st != 0) return st;
  if ((st = tq::paceWait(delay)) != 0) return st;
  char reply[kReplyLen + 1] = {};
  st = viPrintf(vi, "MEAS?\n");
  if (st == 0) st = viScanf(vi, "%100c", reply);
  tq::ReplyScan scan(reply, kReplyLen);
  const bool parsed = scan.number(dBm);
  if (st == 0 && !parsed) return visa::VI_ERROR_INV_FMT;
  return st;
}

int km6769(ViSession vi, double hz, double& dBm, double delay) {
  const int st = viPrintf(vi, "DF %lf\n", hz);
  if (st != 0) return st;
  if (const int w = tq::paceWait(delay); w != 0) return w;
  return viScanf(vi, "%lf\n", &dBm);
}

int km68(ViSession vi, double hz, double& dBm, double delay) {
  const int st = viPrintf(vi, "DF %lf, ZM\n", hz);
  const int w = tq::paceWait(delay);
  if (st != 0) return st;
  if (w != 0) return w;
  return viScanf(vi, "%lf", &dBm);
}

int reading(int session, int type, double Hz, double& dBm, double delay, int marker,
            double markerPos, int fast) {
  const auto vi = static_cast<ViSession>(session);
  switch (type) {
    case 31: case 34: case 38: case 40:
    case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51:
    case 52: case 53: case 54: case 55: case 56: case 57: case 58:
      return scpiAnalyzer(vi, Hz, dBm, delay, marker, markerPos, fast);
    case 60:
      return ka60(vi, Hz, dBm, delay);
    case 32: case 33: case 36: case 37: case 39: case 41: case 42: case 43:
      return legacyReceiver(vi, Hz, dBm, delay);
    case 30: case 35:
      return compactReceiver(vi, Hz, dBm, delay);
    case 59:
      return kt2Analyzer(vi, Hz, dBm);
    case 61: case 62:
      return usbAnalyzer(session, Hz, dBm, delay);
    case 63:
      return km63(vi, Hz, dBm);
    case 64:
      return km64(session, Hz, dBm, delay);
    case 65:
      return km65(vi, dBm);
    case 66:
      return km66(vi, Hz, dBm, delay);
    case 67: case 69:
      return km6769(vi, Hz, dBm, delay);
    case 68:
      return km68(vi, Hz, dBm, delay);
    default:
      return 0;
  }
}

}  // namespace

int tqAna_GetPower(int session, int type, double Hz, double& dBm, double delay, int marker,
                   double markerPos, int fast) {
  dBm = 0.0;
  int st = reading(session, type, Hz, dBm, delay, marker, markerPos, fast);
  // A reply that overflowed, said NAN or INF or gave SCPI's stand-in for no result
  // is no level: the reading fails and leaves 0.0, never a level of 9.9E37 dBm.
  if (tq::isNoResult(dBm)) {
    dBm = 0.0;
    if (st == 0) st = TQ_ERROR_NOT_FINITE;
  }
  return st;
}
