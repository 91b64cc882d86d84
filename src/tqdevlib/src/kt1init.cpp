// The KT1 tester's opening. The tester offers its functions as function groups
// under GPIB secondary addresses; the opening asks the tester itself which
// address holds "RF_NSig" (RF non-signalling) and opens that group.
#include <cstdio>
#include <cstring>
#include <string>

#include "session_steps.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/sessions.h"
#include "unended.h"

using namespace visa;
using tqdev::detail::HandleKind;

namespace {

constexpr int kLastSecondary = 29;
constexpr const char* kRfNSigReply = "\"RF_NSig\"";

// The function group's resource: the tester's address with the secondary address
// (GPIB), or the LAN device name "inst<n>" (VXI-11); empty on other interfaces.
std::string groupResource(const DevRec& dev, int secondary) {
  char buf[128];
  switch (dev.Ift) {
    case IFT_GPIB0: std::snprintf(buf, sizeof buf, "GPIB0::%d::%d::INSTR", dev.Pad, secondary); break;
    case IFT_GPIB1: std::snprintf(buf, sizeof buf, "GPIB1::%d::%d::INSTR", dev.Pad, secondary); break;
    case IFT_VXI11:
      std::snprintf(buf, sizeof buf, "TCPIP::%s::inst%d::INSTR", dev.Ipa.c_str(), secondary);
      break;
    default: buf[0] = '\0'; break;
  }
  return buf;
}

}  // namespace

int tqKt1Init(DevRec& dev) {
  ViSession rm1 = VI_NULL;
  int st = viOpenDefaultRM(&rm1);
  if (st != 0) return st;
  // The record may still hold the function group of an earlier opening.
  tqDev_Close(dev);
  dev.Ses = 0;

  const std::string testerRsc = tqdev::detail::resourceOf(dev);
  ViSession first = VI_NULL;
  st = viOpen(rm1, testerRsc.c_str(), VI_NO_LOCK, 0, &first);
  if (st != 0) {
    viClose(rm1);  // closes the first session too, when one was opened
    return st;
  }

  dev.Msg.clear();
  st = tqdev::detail::queryIdent(first, "*IDN?\n", dev);
  if (st != 0) {
    viClose(rm1);
    return st;
  }

  char reply[50];
  int n = 1;
  for (; n <= kLastSecondary; ++n) {
    std::memset(reply, 0, sizeof reply);
    st = viQueryf(first, "SYST:REM:ADDR:SEC? %d\n", "%49s", n, reply);
    if (st != 0) {
      viClose(rm1);
      return st;
    }
    if (std::strcmp(reply, kRfNSigReply) == 0) break;
  }
  // When no address answered, n is one past the last address asked.

  viPrintf(first, "SYST:GTRM:COMP OFF\n");               // ignored
  viGpibControlREN(first, VI_GPIB_REN_ADDRESS_GTL);      // ignored
  viClose(first);
  viClose(rm1);

  ViSession rm2 = VI_NULL;
  if (viOpenDefaultRM(&rm2) < 0) return -1;
  dev.Rsc = groupResource(dev, n);
  ViSession vi = VI_NULL;
  if (viOpen(rm2, dev.Rsc.c_str(), VI_NO_LOCK, 0, &vi) < 0) {
    viClose(rm2);
    return -1;
  }
  dev.Ses = static_cast<int>(vi);
  tqdev::detail::noteOpened(HandleKind::Visa, dev.Ses);

  // Each of these is ignored.
  tqdev::detail::ioSettingsIgnored(vi);
  std::memset(reply, 0, sizeof reply);
  tq::queryUnended(vi, "*RST;*OPC?", "%49s", reply);
  tq::writeUnended(vi, "*CLS");
  const std::string port(kt1RfpName(dev.Rfp));
  tq::writeUnended(vi, "OUTP %s", port.c_str());
  return 0;
}
