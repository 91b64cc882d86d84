// Generator operations: RF output, level, frequency and the range checks.
#include "tqdevlib/generator.h"

#include <cmath>

#include "cmdtable.h"
#include "no_result.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/status.h"
#include "unended.h"
#include "usb_freq.h"
#include "visa/visa.h"

using namespace tq::cmd;
using visa::viPrintf;
using visa::viQueryf;

namespace {

// Replies that only acknowledge a command ("*OPC?"): 3 characters for the level
// commands, 5 for the frequency commands, read bounded and discarded.
struct Ack3 { char t[4] = {}; };
struct Ack5 { char t[6] = {}; };

// Leading word of the legacy generators' read-back replies ("%s%lf"), discarded.
constexpr const char* kWordLevel = "%31s%lf";

// RF output on and off.
constexpr Table kRfOn = table({
    {{3, 4, 5, 6, 8, 15, 16, 21, 24}, W(":OUTP %s\n")},
    {{7, 17, 18, 19, 20, 23, 27}, W("OUTP1 %s\n")},
    {{22, 25}, W(":OUTP2 %s\n")},
    {{9, 10, 11}, W("LEV:%s\n")},
    {{12, 13, 14, 26}, W("L:%s\n")},
    {{1}, W("INIT:RFG", "ABORT:RFG")},  // on / off, no LF
    {{2}, Q("SOUR:GPRF:STAT %s;*OPC?\n", "%d")},
    {{28}, kDrv},
});

// Level: set (a query ending in "*OPC?", its short reply discarded) and read back.
constexpr Table kSetLvl = table({
    {{3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27}, Q("POW %0.2lf;*OPC?\n", "%3s")},
    {{22, 25}, Q("SOUR2:POW %0.2lf;*OPC?\n", "%3s")},
    {{9, 10, 11, 12, 13, 14, 26}, Q("L %0.2lf;*OPC?\n", "%3s")},
    {{1}, Q("SOUR:RFG:LEV %0.2lf;*OPC?\n", "%3s")},
    {{2}, Q("SOUR:GPRF:GEN:RFS:LEV %0.2lf;*OPC?\n", "%3s")},
    {{28}, kDrv},
    {{31, 38, 44, 50, 51, 52, 53, 56}, Q("SOUR:POW %lfdBm;*OPC?\n", "%3s")},
    {{46}, kOwn},  // tracking-generator attenuation: the level negated
});

constexpr Table kGetLvl = table({
    {{3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27}, Q("POW?\n", "%lf")},
    {{22, 25}, Q("SOUR2:POW?\n", "%lf")},
    {{9, 10, 11, 12, 13, 14, 26}, Q("L?\n", kWordLevel)},
    {{1}, Q("SOUR:RFG:LEV?\n", "%lf")},
    {{2}, Q("SOUR:GPRF:GEN:RFS:LEV?\n", "%lf")},
    {{28}, kDrv},
    {{31, 38, 44, 50, 51, 52, 53, 56}, Q("SOUR:POW?\n", "%lf")},
});

// Frequency in Hz.
constexpr Table kSetFrq = table({
    {{3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27}, Q("FREQ %0.1lf;*OPC?\n", "%5s")},
    {{22, 25}, W("SOUR2:FREQ %0.1lf\n")},
    {{9, 10, 11, 12, 13, 14, 26}, W("RF %0.1lf\n")},
    {{1}, W("SOUR:RFG:FREQ %lf\n")},
    {{2}, Q("SOUR:GPRF:GEN:RFS:FREQ %lf;*OPC?\n", "%5s")},
    {{28}, kDrv},
});

constexpr Table kGetFrq = table({
    {{3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27}, Q("FREQ?\n", "%lf")},
    {{22, 25}, Q("SOUR2:FREQ?\n", "%lf")},
    {{9, 10, 11, 12, 13, 14, 26}, Q("RF?\n", kWordLevel)},
    {{1}, Q("SOUR:RFG:FREQ?\n", "%lf")},
    {{2}, Q("SOUR:GPRF:GEN:RFS:FREQ?\n", "%lf")},
    {{28}, kDrv},
});

// IQ modulation, IF input, output attenuator.
constexpr Table kIQMod = table({
    {{5}, W("IQ:STAT %s\n")},
    {{14}, W("IQ:%s\n")},
    {{15, 16, 21, 22, 23}, W(":DM:IQ:STAT %s;:DM:IQ:PRAM OFF\n")},
    {{28}, kDrv},
});

constexpr Table kIFIOn = table({
    {{19}, W("INP:IF:STAT %s\n")},
});

constexpr Table kAtten = table({
    {{19}, W("OUTP1:ATT %lf\n")},
    {{2}, W("SOUR:GPRF:GEN:RFS:EATT %0.2lf\n")},
});

TqDrvHandle drvHandle(int session) { return static_cast<TqDrvHandle>(session); }

// The type's query from table t, or the USB driver's entry point, into v.
int query(const Cmd& c, TqKg28GetRFLevel entry, int session, double& v) {
  switch (c.kind) {
    case Kind::Query:
      if (c.rd == kWordLevel) {
        char word[32] = {};
        return viQueryf(static_cast<visa::ViSession>(session), c.fmt, c.rd, word, &v);
      }
      return viQueryf(static_cast<visa::ViSession>(session), c.fmt, c.rd, &v);
    case Kind::Driver:
      return drvCall(entry, drvHandle(session), &v);
    default:
      return 0;
  }
}

// Read-back with a flag telling whether the type has a read-back at all (the range
// checks must not compare against a value that was never written). v is written only
// with a value (tq::isNoResult).
int readBack(const Table& t, TqKg28GetRFLevel entry, int session, int type, double& v, bool& read) {
  const Cmd& c = at(t, type);
  read = c.kind != Kind::None;
  if (!read) return 0;
  double got = v;
  const int st = query(c, entry, session, got);
  if (st != 0) return st;
  if (tq::isNoResult(got)) return TQ_ERROR_NOT_FINITE;
  v = got;
  return 0;
}

int getLvl(int session, int type, double& dBm, bool& read) {
  return readBack(kGetLvl, pKgGLev, session, type, dBm, read);
}

int getFrq(int session, int type, double& hz, bool& read) {
  return readBack(kGetFrq, pKgGFrq, session, type, hz, read);
}

// Set, read back, compare rounded to whole numbers (halfway rounds away from zero).
template <class Set, class Get>
int check(int session, int type, double value, Set set, Get get) {
  if (session == 0) return 0;
  if (set(session, type, value) != 0) return -1;
  double back = 0.0;
  bool read = false;
  if (get(session, type, back, read) != 0) return -1;
  if (!read) return 0;  // no read-back command: the accepted setting decides
  return std::round(value) == std::round(back) ? 0 : -1;
}

}  // namespace

int tqGen_SetRfOn(int session, int type, int on) {
  const auto vi = static_cast<visa::ViSession>(session);
  const Cmd& c = at(kRfOn, type);
  switch (c.kind) {
    case Kind::Write:
      // Through writeUnended: the KT1 row has no line feed of its own.
      if (c.alt) return tq::writeUnended(vi, on ? c.fmt : c.alt);
      return tq::writeUnended(vi, c.fmt, onOff(on));
    case Kind::Query: {
      int ack = 0;
      return viQueryf(vi, c.fmt, c.rd, onOff(on), &ack);
    }
    case Kind::Driver:
      return drvCall(pKgRfOn, drvHandle(session), static_cast<TqDrvBool>(on ? 1 : 0));
    default:
      return 0;
  }
}

int tqGen_SetRfLvl(int session, int type, double dBm) {
  const auto vi = static_cast<visa::ViSession>(session);
  const Cmd& c = at(kSetLvl, type);
  Ack3 ack;
  switch (c.kind) {
    case Kind::Query:
      return viQueryf(vi, c.fmt, c.rd, dBm, ack.t);
    case Kind::Own:  // 46: the tracking generator's attenuation in dB
      return viQueryf(vi, "SOUR:TG:ATT %lf;*OPC?\n", "%3s", -dBm, ack.t);
    case Kind::Driver:
      return drvCall(pKgSLev, drvHandle(session), dBm);
    default:
      return 0;
  }
}

int tqGen_GetRfLvl(int session, int type, double& dBm) {
  bool read = false;
  return getLvl(session, type, dBm, read);
}

int tqGen_SetRfFrq(int session, int type, double Hz) {
  const auto vi = static_cast<visa::ViSession>(session);
  const Cmd& c = at(kSetFrq, type);
  Ack5 ack;
  switch (c.kind) {
    case Kind::Write:
      return viPrintf(vi, c.fmt, Hz);
    case Kind::Query:
      return viQueryf(vi, c.fmt, c.rd, Hz, ack.t);
    case Kind::Driver:
      return drvCall(pKgSFrq, drvHandle(session), tq::whole10Hz(Hz));
    default:
      return 0;
  }
}

int tqGen_GetRfFrq(int session, int type, double& Hz) {
  bool read = false;
  return getFrq(session, type, Hz, read);
}

int tqGen_ChkLvl(int session, int type, double dBm) {
  return check(session, type, dBm, tqGen_SetRfLvl, getLvl);
}

int tqGen_ChkFrq(int session, int type, double Hz) {
  return check(session, type, Hz, tqGen_SetRfFrq, getFrq);
}

int tqGen_SetIQMod(int session, int type, int on) {
  const Cmd& c = at(kIQMod, type);
  switch (c.kind) {
    case Kind::Write:
      return viPrintf(static_cast<visa::ViSession>(session), c.fmt, onOff(on));
    case Kind::Driver:
      return drvCall(pKgVect, drvHandle(session), static_cast<TqDrvBool>(on ? 1 : 0));
    default:
      return 0;
  }
}

int tqGen_SetIFIOn(int session, int type, int on) {
  const Cmd& c = at(kIFIOn, type);
  if (c.kind != Kind::Write) return 0;
  return viPrintf(static_cast<visa::ViSession>(session), c.fmt, onOff(on));
}

int tqGen_SetAtten(int session, int type, double dB) {
  const Cmd& c = at(kAtten, type);
  if (c.kind != Kind::Write) return 0;
  return viPrintf(static_cast<visa::ViSession>(session), c.fmt, dB);
}
