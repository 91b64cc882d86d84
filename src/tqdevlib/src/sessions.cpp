// Opening, closing and releasing instrument sessions, by device type.
#include "tqdevlib/sessions.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "session_steps.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "unended.h"

using namespace visa;
using tqdev::detail::HandleKind;
using tqdev::detail::vs;

namespace {

// How tqDev_Init opens a type.
enum class OpenVariant { None, Config, Plain, Kt1, Driver };

// VISA open with VI_LOAD_CONFIG.
constexpr TypeSet kConfigOpenTypes = TypeSet{3, 4, 5, 6, 8} | TypeSet::range(15, 25) |
                                     TypeSet{31, 34, 38, 40, 44, 45, 49, 50, 54, 60};
// Plain VISA open. 48 opens like 58, its sibling without a reference switch.
constexpr TypeSet kPlainOpenTypes =
    TypeSet{2, 7} | TypeSet::range(9, 14) | TypeSet{26, 27, 30, 32, 33, 35, 36, 37, 39} |
    TypeSet::range(41, 43) | TypeSet{46, 47, 48, 51, 52, 53} | TypeSet::range(55, 59) |
    TypeSet{63} | TypeSet::range(65, 69);
constexpr TypeSet kDriverOpenTypes{DEV_KG28, DEV_KA61, DEV_KA62, DEV_KM64};

OpenVariant openVariant(int typ) {
  if (kConfigOpenTypes.has(typ)) return OpenVariant::Config;
  if (kPlainOpenTypes.has(typ)) return OpenVariant::Plain;
  if (typ == DEV_KT1) return OpenVariant::Kt1;
  if (kDriverOpenTypes.has(typ)) return OpenVariant::Driver;
  return OpenVariant::None;  // 0, 29, 70 and codes outside the table
}

// Reference oscillator switch, by type.
constexpr TypeSet kOscSour2Types{22, 25};
constexpr TypeSet kOscSourTypes = TypeSet::range(3, 8) | TypeSet::range(15, 21) |
                                  TypeSet{23, 24, 27, 31, 34, 38, 40, 45, 46, 47, 49} |
                                  TypeSet::range(51, 57);
constexpr TypeSet kOscTripleTypes{44, 50};

// One serial-line setting: a fixed value, a record field, or the record's
// handshake translated to VISA's flow-control value.
enum class From { Fixed, Field, Flow };
struct SerialStep {
  ViAttr attr;
  From from;
  int fixed;
  int DevRec::*field;
};

constexpr SerialStep kSerialChain[] = {
    {VI_ATTR_MAX_QUEUE_LENGTH, From::Fixed, 50, nullptr},
    {VI_ATTR_SEND_END_EN, From::Fixed, 1, nullptr},
    {VI_ATTR_TMO_VALUE, From::Fixed, 6000, nullptr},  // replaces the 10000 of the I/O settings
    {VI_ATTR_TERMCHAR, From::Fixed, 0x0A, nullptr},
    {VI_ATTR_TERMCHAR_EN, From::Fixed, 0, nullptr},
    {VI_ATTR_IO_PROT, From::Fixed, VI_PROT_NORMAL, nullptr},
    {VI_ATTR_SUPPRESS_END_EN, From::Fixed, 0, nullptr},
    {VI_ATTR_ASRL_BAUD, From::Field, 0, &DevRec::Bau},
    {VI_ATTR_ASRL_DATA_BITS, From::Field, 0, &DevRec::Dat},
    {VI_ATTR_ASRL_PARITY, From::Field, 0, &DevRec::Par},
    {VI_ATTR_ASRL_STOP_BITS, From::Field, 0, &DevRec::Stp},
    {VI_ATTR_ASRL_FLOW_CNTRL, From::Flow, 0, nullptr},
    {VI_ATTR_ASRL_END_IN, From::Fixed, VI_ASRL_END_TERMCHAR, nullptr},
    {VI_ATTR_ASRL_END_OUT, From::Fixed, VI_ASRL_END_NONE, nullptr},
    {VI_ATTR_ASRL_XON_CHAR, From::Fixed, 0x11, nullptr},
    {VI_ATTR_ASRL_XOFF_CHAR, From::Fixed, 0x13, nullptr},
};

// The handshake ring's item value as VISA's flow-control value.
ViAttrState flowControl(int flo) {
  switch (flo) {
    case 1: return VI_ASRL_FLOW_XON_XOFF;
    case 2: return VI_ASRL_FLOW_RTS_CTS;
    case 3: return VI_ASRL_FLOW_DTR_DSR;
    default: return VI_ASRL_FLOW_NONE;
  }
}

// A record value as an attribute value (negative values pass as their 32-bit
// pattern, which VISA then refuses as an invalid state).
ViAttrState attrValue(int v) { return static_cast<ViAttrState>(static_cast<ViUInt32>(v)); }

int serialChain(ViSession vi, const DevRec& dev) {
  for (const auto& s : kSerialChain) {
    ViAttrState value = attrValue(s.fixed);
    if (s.from == From::Field) value = attrValue(dev.*s.field);
    if (s.from == From::Flow) value = flowControl(dev.Flo);
    const int st = viSetAttribute(vi, s.attr, value);
    if (st != 0) return st;
  }
  return 0;
}

// KT2 used as generator: signal generator off, CW, the connector routed to the
// tester's first (rows 0-2) or second (rows 3-5) RF path, generator on.
int kt2GenRouting(ViSession vi, const DevRec& dev) {
  const int n = dev.Rfp < 3 ? 1 : 2;
  const std::string port(kt2RfpGName(dev.Rfp));
  int st = viPrintf(vi, "*CLS\n");
  if (st == 0) st = viPrintf(vi, "SOUR:GPRF:GEN:STAT OFF\n");
  if (st == 0) st = viPrintf(vi, "SOUR:GPRF:GEN:LIST OFF\n");
  if (st == 0) st = viPrintf(vi, "SOUR:GPRF:GEN:BBM CW\n");
  if (st == 0) st = viPrintf(vi, "ROUT:GPRF:GEN%d:SCEN:SAL %s, TX%d\n", n, port.c_str(), n);
  if (st == 0) {
    char reply[60] = {};  // the reply is not used
    st = viQueryf(vi, "SOUR:GPRF:GEN%d:STAT ON;*OPC?\n", "%59s", n, reply);
  }
  return st;
}

// KT2 used as analyzer: the measured connector on the first (rows 0-1) or second
// (rows 2-3) RF path.
int kt2AnaRouting(ViSession vi, const DevRec& dev) {
  const int n = dev.Rfp < 2 ? 1 : 2;
  const std::string port(kt2RfpAName(dev.Rfp));
  int st = viPrintf(vi, "*CLS\n");
  if (st == 0) st = viPrintf(vi, "ROUT:GPRF:MEAS:SCEN:SAL %s, RX%d\n", port.c_str(), n);
  return st;
}

TqDrvBool drvBool(int flag) { return flag != 0 ? VI_TRUE : VI_FALSE; }

// Keeps a driver handle in the record: a failed init leaves no handle.
void keepDriverHandle(DevRec& dev, HandleKind kind, int status, TqDrvHandle h) {
  if (status < 0) {
    dev.Ses = 0;
    return;
  }
  dev.Ses = static_cast<int>(h);
  tqdev::detail::noteOpened(kind, dev.Ses);
}

int openKg28(DevRec& dev) {
  char rsrc[60];
  std::snprintf(rsrc, sizeof rsrc, "USB::0xB7E::0x7::%s", dev.Usn.c_str());
  tqDev_Close(dev);
  TqDrvHandle h = 0;
  const int st = drvCall(pKgInit, rsrc, drvBool(0), drvBool(dev.Rst), &h);
  keepDriverHandle(dev, HandleKind::Kg28, st, h);
  if (dev.Tst != 0) {
    dev.Msg = "VANTRELL,KG28," + dev.Usn.str();
  }
  return st;
}

int openKa61(DevRec& dev) {
  const bool is62 = dev.Typ == DEV_KA62;
  char rsrc[60];
  std::snprintf(rsrc, sizeof rsrc, is62 ? "USB::0xB7E::0x0028::%s" : "USB::0xB7E::0x0006::%s",
                dev.Usn.c_str());
  tqDev_Close(dev);
  TqDrvHandle h = 0;
  const int st = drvCall(pKaInit, rsrc, drvBool(0), drvBool(dev.Rst), &h);
  keepDriverHandle(dev, HandleKind::Ka61, st, h);
  if (st == 0 && dev.Tst != 0) {
    dev.Msg = (is62 ? "VANTRELL,KA62," : "VANTRELL,KA61,") + dev.Usn.str();
  }
  return st;
}

int openKm64(DevRec& dev) {
  // One working text holds the resource name and then the driver revision. It is
  // larger than the 59 characters kept, so a longer revision cannot overrun it.
  char work[256] = {};
  std::snprintf(work, 60, "USB::0x0B7E::0x%x::%s", static_cast<unsigned>(dev.Pid), dev.Usn.c_str());
  tqDev_Close(dev);
  TqDrvHandle h = 0;
  int st = drvCall(pKmInit, work, drvBool(0), drvBool(dev.Rst), &h);
  // A warning counts as success (the handle is valid).
  keepDriverHandle(dev, HandleKind::Km64, st, h);
  if (st == 0) {
    st = drvCall(pKmRevQ, h, work, static_cast<char*>(nullptr));
    work[sizeof work - 1] = '\0';
    // The revision's 59 characters, cut before a character that does not fit whole.
    const tq::FixText<59> rev = std::string_view(work);
    dev.Msg = "Vantrell KM64-x, " + rev.str();
  }
  return st > 0 ? 0 : st;
}

// Legacy power meters 67 and 69.
int completeKm6769(DevRec& dev) {
  const ViSession vi = vs(dev.Ses);
  viPrintf(vi, "W4\n");  // ignored
  if (dev.Tst != 0) return tqdev::detail::queryIdent(vi, "ZV\n", dev);
  return 0;
}

// Legacy power meter 68, on RS-232 only: the record's serial-line settings are
// applied first, so the panel's values reach the line.
int completeKm68(DevRec& dev) {
  const ViSession vi = vs(dev.Ses);
  int st = 0;
  if (dev.Ift == IFT_RS232) {
    st = serialChain(vi, dev);
    if (st != 0) return st;
  }
  st = viPrintf(vi, "W3\n");
  if (st == 0 && dev.Tst != 0) st = tqdev::detail::queryIdent(vi, "ZV\n", dev);
  return st;
}

// Every other VISA type: serial line, reset, identification, tester routing.
int completeCommon(DevRec& dev) {
  const ViSession vi = vs(dev.Ses);
  int st = 0;
  if (kSerialChainTypes.has(dev.Typ) && dev.Ift == IFT_RS232) st = serialChain(vi, dev);
  if (dev.Rst != 0) st = viPrintf(vi, "*RST\n");
  if (dev.Tst != 0 && st >= 0) st = tqdev::detail::queryIdent(vi, "*IDN?\n", dev);
  if (dev.Typ == DEV_KT2G && st == 0) st = kt2GenRouting(vi, dev);
  if (dev.Typ == DEV_KT2A && st == 0) st = kt2AnaRouting(vi, dev);
  return st;
}

int complete(DevRec& dev) {
  switch (dev.Typ) {
    case DEV_KG28: return openKg28(dev);
    case DEV_KA61:
    case DEV_KA62: return openKa61(dev);
    case DEV_KM64: return openKm64(dev);
    case 67:
    case 69: return completeKm6769(dev);
    case DEV_KM68: return completeKm68(dev);
    default: return completeCommon(dev);
  }
}

// Handles closed by tqDev_Close and not opened again since.
std::set<std::pair<HandleKind, int>>& closedHandles() {
  static std::set<std::pair<HandleKind, int>> s;
  return s;
}

// Closes a driver handle once.
template <class F>
int closeDriver(F entry, HandleKind kind, int ses) {
  if (ses == 0 || tqdev::detail::wasClosed(kind, ses)) return 0;
  const int st = drvCall(entry, static_cast<TqDrvHandle>(ses));
  if (entry != nullptr) tqdev::detail::noteClosed(kind, ses);
  return st;
}

}  // namespace

namespace tqdev::detail {

void noteOpened(HandleKind kind, int handle) { closedHandles().erase({kind, handle}); }
void noteClosed(HandleKind kind, int handle) { closedHandles().insert({kind, handle}); }
bool wasClosed(HandleKind kind, int handle) { return closedHandles().count({kind, handle}) != 0; }
void forgetClosedHandles() { closedHandles().clear(); }

std::string resourceOf(const DevRec& dev) {
  char buf[128];
  switch (dev.Ift) {
    case IFT_GPIB0: std::snprintf(buf, sizeof buf, "GPIB0::%d::INSTR", dev.Pad); break;
    case IFT_GPIB1: std::snprintf(buf, sizeof buf, "GPIB1::%d::INSTR", dev.Pad); break;
    case IFT_RS232: std::snprintf(buf, sizeof buf, "ASRL%d::INSTR", dev.Por); break;
    case IFT_TQIB: std::snprintf(buf, sizeof buf, "TQIB::%s::INSTR", dev.Ipa.c_str()); break;
    case IFT_VXI11: std::snprintf(buf, sizeof buf, "TCPIP::%s::INSTR", dev.Ipa.c_str()); break;
    default: buf[0] = '\0'; break;
  }
  return buf;
}

int ioSettingsChain(ViSession vi) {
  int st = viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000);
  if (st == 0) st = viSetBuf(vi, VI_READ_BUF | VI_WRITE_BUF, 4000);
  if (st == 0) st = viSetAttribute(vi, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS);
  if (st == 0) st = viSetAttribute(vi, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS);
  return st;
}

void ioSettingsIgnored(ViSession vi) {
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 10000);
  viSetBuf(vi, VI_READ_BUF | VI_WRITE_BUF, 4000);
  viSetAttribute(vi, VI_ATTR_WR_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS);
  viSetAttribute(vi, VI_ATTR_RD_BUF_OPER_MODE, VI_FLUSH_ON_ACCESS);
}

int queryIdent(ViSession vi, const char* cmd, DevRec& dev) {
  // One character more than the 100 that Msg keeps, so that Msg sees a reply that
  // goes on and cuts it before a character that does not fit whole.
  static_assert(decltype(DevRec::Msg)::kMax == 100);
  char reply[102] = {};
  const int st = viQueryf(vi, cmd, "%101c", reply);
  dev.Msg = std::string_view(reply);
  return st;
}

}  // namespace tqdev::detail

int tqDev_Init(DevRec& dev) {
  const OpenVariant variant = openVariant(dev.Typ);
  if (variant == OpenVariant::None) return 0;
  if (variant != OpenVariant::Kt1) dev.Rsc = tqdev::detail::resourceOf(dev);

  int st = 0;
  if (variant == OpenVariant::Config || variant == OpenVariant::Plain) {
    ViSession rm = VI_NULL;
    st = viOpenDefaultRM(&rm);
    if (st != 0) return st;
    tqDev_Close(dev);
    ViSession vi = VI_NULL;
    st = viOpen(rm, dev.Rsc.c_str(), variant == OpenVariant::Config ? VI_LOAD_CONFIG : VI_NO_LOCK,
                0, &vi);
    if (st < 0) {
      // Nothing is open: no handle stays in the record, and the resource
      // manager opened for it is released.
      dev.Ses = 0;
      viClose(rm);
      return st;
    }
    dev.Ses = static_cast<int>(vi);
    tqdev::detail::noteOpened(HandleKind::Visa, dev.Ses);
    if (kCompactRcvTypes.has(dev.Typ)) viPrintf(vi, "TER E\n");  // ignored
  } else if (variant == OpenVariant::Kt1) {
    st = tqKt1Init(dev);
    if (st < 0) return st;
  }

  if (variant != OpenVariant::Driver) {
    st = tqdev::detail::ioSettingsChain(vs(dev.Ses));
    if (st != 0) return st;
  }

  st = complete(dev);
  tqDev_Local(dev);  // ignored
  return st;
}

int tqDev_Close(DevRec& dev) {
  const int ses = dev.Ses;
  switch (dev.Typ) {
    case DEV_NONE:
    case DEV_EXTERNAL: return 0;
    case DEV_KG28: return closeDriver(pKgClos, HandleKind::Kg28, ses);
    case DEV_KA61:
    case DEV_KA62: return closeDriver(pKaClos, HandleKind::Ka61, ses);
    case DEV_KM64: return closeDriver(pKmClos, HandleKind::Km64, ses);
    default: break;
  }
  if (ses == 0 || tqdev::detail::wasClosed(HandleKind::Visa, ses)) return 0;
  ViSession rm = VI_NULL;
  int st = viGetAttribute(vs(ses), VI_ATTR_RM_SESSION, &rm);
  if (st != 0) return st;
  // The library never sets user data; it is read and left alone, as releasing a
  // pointer of unknown origin would be unsafe.
  void* userData = nullptr;
  st = viGetAttribute(vs(ses), VI_ATTR_USER_DATA, &userData);
  if (st != 0) return st;
  st = viClose(vs(ses));
  tqdev::detail::noteClosed(HandleKind::Visa, ses);
  if (st != 0) return st;
  return viClose(rm);
}

int tqDev_Local(DevRec dev) {
  // Driver handles are no VISA sessions: nothing to release over VISA.
  if (isNoInstrument(dev.Typ) || isUsbType(dev.Typ)) return 0;
  const char* r = dev.Rsc.c_str();
  const ViSession vi = vs(dev.Ses);
  if (strncasecmp(r, "GPIB", 4) == 0) return viGpibControlREN(vi, VI_GPIB_REN_ADDRESS_GTL);
  if (strncasecmp(r, "TQIB", 4) == 0) return viSetAttribute(vi, TQIB_ATTR_LOCAL, 0);
  if (strncasecmp(r, "TCPIP", 5) == 0) return viPrintf(vi, "&GTL\n");
  return 0;
}

int tqDev_ExtOsc(int handle, int type, int ext) {
  const ViSession vi = vs(handle);
  const char* src = ext != 0 ? "EXT" : "INT";
  if (kOscSour2Types.has(type)) return viPrintf(vi, "ROSC:SOUR2 %s\n", src);
  if (kOscSourTypes.has(type)) return viPrintf(vi, "ROSC:SOUR %s\n", src);
  if (kOscTripleTypes.has(type)) {
    // The wanted source, the other one, the wanted one again: all three are sent.
    const char* other = ext != 0 ? "INT" : "EXT";
    viPrintf(vi, "ROSC:SOUR %s\n", src);
    viPrintf(vi, "ROSC:SOUR %s\n", other);
    return viPrintf(vi, "ROSC:SOUR %s\n", src);
  }
  if (type == DEV_KA60) return viPrintf(vi, ext != 0 ? "RFE\n" : "RFI\n");
  if (kCompactRcvTypes.has(type)) return tq::writeUnended(vi, "REFE %s", ext != 0 ? "E" : "I");
  if (kUsbAnaTypes.has(type)) return drvCall(pKaOsci, static_cast<TqDrvHandle>(handle), drvBool(ext));
  if (type == DEV_KG28)
    return drvCall(pKgOsci, static_cast<TqDrvHandle>(handle), 1, ext != 0 ? 1 : 0, 2);
  return 0;
}
