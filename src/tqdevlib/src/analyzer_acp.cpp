// Adjacent-channel power: channel bandwidth and spacing, relative or absolute
// results, the whole set-up, and the reading of the three results.
#include <cmath>

#include "no_result.h"
#include "reply_scan.h"
#include "tqdevlib/analyzer.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/sessions.h"
#include "tqdevlib/status.h"
#include "visa/visa.h"

using visa::viPrintf;
using visa::viQueryf;

namespace {

// Converts the caller's int session to the VISA session type, as the other operation files do.
visa::ViSession vs(int session) { return static_cast<visa::ViSession>(session); }

// Types whose ACP results can be read: 34, 38, 40, 44, then 46 to 58, so 45 is left out.
constexpr TypeSet kAcpResultTypes = TypeSet{34, 38, 40, 44} | TypeSet::range(46, 58);
// Types that tqAna_SetAcpCfg sets up. Each is also in kScpiAnaTypes, so every helper it calls
// takes its SCPI branch.
constexpr TypeSet kAcpCfgTypes{44, 47, 49, 50, 51, 52, 53, 55, 56, 57};

// The bound of the "%128s" read format; the reply buffer has one more character for the
// terminating null.
constexpr int kAcpReplyLen = 128;

}  // namespace

// One command line sets the main and adjacent channel bandwidths to the same value. For example,
// bandwidth 3840000 and spacing 5000000 give "POW:ACH:BWID 3840000.0;POW:ACH:SPAC:CHAN
// 5000000.0;POW:ACH:BWID:ACH 3840000.0".
int tqAna_SetCbwSpc(int session, int type, double bandwidth, double spacing) {
  if (!kScpiAnaTypes.has(type)) return 0;
  return viPrintf(vs(session), "POW:ACH:BWID %0.1lf;POW:ACH:SPAC:CHAN %0.1lf;POW:ACH:BWID:ACH %0.1lf\n",
                  bandwidth, spacing, bandwidth);
}

int tqAna_SetAcpRel(int session, int type, int relative) {
  if (!kScpiAnaTypes.has(type)) return 0;
  return viPrintf(vs(session), "POW:ACH:MODE %s\n", relative ? "REL" : "ABS");
}

// second and third are zeroed before anything else, but first is left as it was. The order is:
// single sweep, then INIT;*WAI so the query follows a finished sweep, then the query, then
// continuous sweep again. The first failing step's status is returned and the steps after it are
// skipped.
int tqAna_GetNpr(int session, int type, double& first, double& second, double& third) {
  second = 0.0;
  third = 0.0;
  if (!kAcpResultTypes.has(type)) return 0;
  const auto vi = vs(session);
  char reply[kAcpReplyLen + 1] = {};
  int st = tqAna_SetSweep(session, type, 0);
  if (st == 0) st = viPrintf(vi, "INIT;*WAI\n");
  if (st == 0) st = viQueryf(vi, "*CLS;:CALC1:MARK1:FUNC:POW:RES? ACP\n", "%128s", reply);
  if (st == 0) st = tqAna_SetSweep(session, type, 1);
  if (st != 0) return st;
  // Three numbers, each of the first two followed by one separator character. The
  // results are written only when all three were found and are finite.
  tq::ReplyScan scan(reply, kAcpReplyLen);
  // Results go into locals first, so a reply that does not parse or is not finite leaves first
  // untouched.
  double a = 0, b = 0, c = 0;
  if (!(scan.number(a) && scan.anyChar() && scan.number(b) && scan.anyChar() && scan.number(c)))
    return visa::VI_ERROR_INV_FMT;
  if (tq::isNoResult(a) || tq::isNoResult(b) || tq::isNoResult(c)) return TQ_ERROR_NOT_FINITE;
  first = a;
  second = b;
  third = c;
  return 0;
}

// aut = 1 selects automatic attenuation, so att is not sent. RBW and VBW 0 select their automatic
// settings, the sweep time is 1 s and the reference level is dev.Rlv. The first failing step ends
// the chain, and the instrument is returned to local last.
int tqAna_SetAcpCfg(DevRec& dev) {
  if (!kAcpCfgTypes.has(dev.Typ)) return 0;
  const int ses = dev.Ses, typ = dev.Typ;
  const auto vi = vs(ses);
  int att = 0, aut = 1;
  int st = viPrintf(vi, "SENS:DET1:FUNC RMS\n");
  if (st == 0) st = viPrintf(vi, ":CALC1:MARK1:FUNC:POW:SEL ACP\n");
  if (st == 0) st = viPrintf(vi, ":SENS1:POW:ACH:ACP 1\n");
  if (st == 0) st = viPrintf(vi, ":CALC1:MARK1:FUNC:POW:RES:PHZ OFF;*WAI\n");
  if (st == 0) st = tqAna_SetAcpRel(ses, typ, 1);
  if (st == 0) st = tqAna_SetAtten(ses, typ, att, aut);
  if (st == 0) st = tqAna_SetRbw(ses, typ, 0.0);
  if (st == 0) st = tqAna_SetVbw(ses, typ, 0.0);
  if (st == 0) st = tqAna_SetSwt(ses, typ, 1.0);
  if (st == 0) st = tqAna_SetRefLv(ses, typ, dev.Rlv);
  if (st == 0) st = tqDev_Local(dev);
  return st;
}
