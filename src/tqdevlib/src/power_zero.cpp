// Zeroing of the power meters and the power sensor.
#include "tqdevlib/drvlib.h"
#include "tqdevlib/power.h"
#include "visa/visa.h"

using visa::ViSession;
using visa::viPrintf;

// Zeroes a power meter or sensor chosen by type. Type 63 sends one command, 64 makes one driver
// call, and 66 queries the zeroing, taking a nonzero reply as -1. Types 67 to 69 send O1 and then
// wait 6 s through paceWait, which a wait hook can stop; 67 and 69 then send two more commands.
// Any other type does nothing.
int tqMtr_SetZero(int session, int type) {
  const auto vi = static_cast<ViSession>(session);
  int st = 0;
  switch (type) {
    case 63:
      return viPrintf(vi, "CAL:ZERO:AUTO ONCE\n");
    case 64:
      return drvCall(pKmZero, static_cast<TqDrvHandle>(session));
    case 66: {
      int reply = 0;
      st = visa::viQueryf(vi, ":INP:NSEL 1;:CORR:ZERO:INIT?\n", "%d", &reply);
      if (st != 0) return st;
      return reply == 0 ? 0 : -1;
    }
    case 67:
    case 69:
      st = viPrintf(vi, "O1\n");
      if (st == 0) st = tq::paceWait(6.0);
      if (st == 0) st = viPrintf(vi, "N0, U1\n");
      if (st == 0) st = viPrintf(vi, "G1\n");
      return st;
    case 68:
      st = viPrintf(vi, "O1\n");
      if (st == 0) st = tq::paceWait(6.0);
      return st;
    default:  // 65 and every other type: nothing
      return 0;
  }
}
