// Brings generator 1, generator 2 and the analyzer into their measurement state.
#include "tqdevlib/devcfg.h"

#include "tqdevlib/analyzer.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/generator.h"
#include "tqdevlib/power.h"
#include "tqdevlib/sessions.h"
#include "visa/visa.h"

namespace {

// An opening passes with 0 or with the warning that no configuration was loaded.
bool openedOk(int st) { return st == 0 || st == visa::VI_WARN_CONFIG_NLOADED; }

// The codes of one generator role, in step order.
struct GenCodes { int init, lmax, lmin, fmax, fmin, rfon, osc; };
constexpr GenCodes kG1Codes{CFG_G1_INIT, CFG_G1_LMAX, CFG_G1_LMIN, CFG_G1_FMAX,
                            CFG_G1_FMIN, CFG_G1_RFON, CFG_G1_OSC};
constexpr GenCodes kG2Codes{CFG_G2_INIT, CFG_G2_LMAX, CFG_G2_LMIN, CFG_G2_FMAX,
                            CFG_G2_FMIN, CFG_G2_RFON, CFG_G2_OSC};

int generator(DevRec& g, const GenCodes& c) {
  if (g.Ses == 0 || g.Typ == DEV_KG28) {  // the USB generator is opened anew every time
    g.Tst = 0;
    if (!openedOk(tqDev_Init(g))) return c.init;
  }
  // Stop values first, so the generator is left at its start level and frequency.
  if (tqGen_ChkLvl(g.Ses, g.Typ, g.LMax) != 0) return c.lmax;
  if (tqGen_ChkLvl(g.Ses, g.Typ, g.LMin) != 0) return c.lmin;
  if (tqGen_ChkFrq(g.Ses, g.Typ, g.FMax * 1e6) != 0) return c.fmax;
  if (tqGen_ChkFrq(g.Ses, g.Typ, g.FMin * 1e6) != 0) return c.fmin;
  if (tqGen_SetRfOn(g.Ses, g.Typ, 1) != 0) return c.rfon;
  if (tqDev_ExtOsc(g.Ses, g.Typ, g.Osc) != 0) return c.osc;
  return CFG_OK;
}

}  // namespace

int tqCfgDev(DevRec& g1, DevRec& g2, DevRec& an, KaSet ka, KrSet& kr) {
  if (g1.Typ != DEV_NONE) {
    const int r = generator(g1, kG1Codes);
    if (r != CFG_OK) return r;
  }
  if (g2.Typ != DEV_NONE && g2.Typ != DEV_EXTERNAL) {
    const int r = generator(g2, kG2Codes);
    if (r != CFG_OK) return r;
  }
  // The USB analyzers and the USB power sensor are opened anew every time.
  if (an.Ses == 0 || an.Typ == DEV_KA61 || an.Typ == DEV_KA62 || an.Typ == DEV_KM64) {
    an.Tst = 0;
    if (!openedOk(tqDev_Init(an))) return CFG_AN_INIT;
  }
  if (tqAna_SetFreCfg(an, ka, kr) != 0) return CFG_AN_FRECFG;
  if (tqAna_SetSweep(an.Ses, an.Typ, 0) != 0) return CFG_AN_SWEEP;
  tqAna_SetSwt(an.Ses, an.Typ, ka.Swt);  // result ignored
  if (tqAna_SetDispl(an.Ses, an.Typ, 0) != 0) return CFG_AN_DISPL;
  if (tqDev_ExtOsc(an.Ses, an.Typ, an.Osc) != 0) return CFG_AN_OSC;
  return CFG_OK;
}
