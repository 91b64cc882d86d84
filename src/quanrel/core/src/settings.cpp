// The program-wide records and state of the measurement application.
#include "quanrel/settings.h"

DevRec g1;
DevRec g2;
DevRec an;
KaSet ka;
KrSet kr;

SwpSet sw;
DspSet ds;
WndPos sc;

int NrmFlg = 0;
int CLossFlg = 0;
int MeasBrkFlg = 0;
int GCol = 0;

PathText WrkDir;
PathText CfgFileName;
VxiText VXIPath;

int hRun = 0, hPar = 0, hDev = 0, hMsg = 0, hKrx = 0, hKax = 0, hKa61 = 0, hKyi = 0, hKm = 0,
    hMen = 0;

std::intptr_t hKg = 0, hKa = 0, hKms = 0;

// Sets every record defined here back to a value-initialised one, every flag and every handle to
// 0, and every path text to empty, so the whole program state can be reset in one call.
void ClrPrgState() {
  g1 = DevRec{};
  g2 = DevRec{};
  an = DevRec{};
  ka = KaSet{};
  kr = KrSet{};
  sw = SwpSet{};
  ds = DspSet{};
  sc = WndPos{};
  NrmFlg = CLossFlg = MeasBrkFlg = GCol = 0;
  WrkDir.clear();
  CfgFileName.clear();
  VXIPath.clear();
  hRun = hPar = hDev = hMsg = hKrx = hKax = hKa61 = hKyi = hKm = hMen = 0;
  hKg = hKa = hKms = 0;
}
