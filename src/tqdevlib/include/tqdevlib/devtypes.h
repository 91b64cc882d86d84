// Device type codes: the name table, the device type groups every operation
// selects its command dialect by, the interface codes and the RF connector
// tables of the two radio communication testers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "tqdevlib/devrec.h"

// ---- device type codes ----
inline constexpr int kDevTypCount = 71;  // codes 0 .. 70
inline constexpr int DEV_NONE = 0;
inline constexpr int DEV_KT1 = 1;
inline constexpr int DEV_KT2G = 2;       // KT2 used as generator
inline constexpr int DEV_KG28 = 28;      // USB generator
inline constexpr int DEV_EXTERNAL = 29;  // generator 2 not controlled
inline constexpr int DEV_KT2A = 59;      // KT2 used as analyzer
inline constexpr int DEV_KA60 = 60;
inline constexpr int DEV_KA61 = 61;
inline constexpr int DEV_KA62 = 62;
inline constexpr int DEV_KM63 = 63;
inline constexpr int DEV_KM64 = 64;      // USB power sensor
inline constexpr int DEV_KM68 = 68;
inline constexpr int DEV_KX70 = 70;

// The name table: row index = type code; each text at most 9 characters in a
// field of 10. Rows 2 and 59 carry the same name.
inline constexpr char DevNam[kDevTypCount][10] = {
    "None", "KT1",  "KT2",  "KG03", "KG04", "KG05", "KG06", "KG07", "KG08", "KG09",
    "KG10", "KG11", "KG12", "KG13", "KG14", "KG15", "KG16", "KG17", "KG18", "KG19",
    "KG20", "KG21", "KG22", "KG23", "KG24", "KG25", "KG26", "KG27", "KG28", "External",
    "KR30", "KR31", "KR32", "KR33", "KR34", "KR35", "KR36", "KR37", "KR38", "KR39",
    "KR40", "KR41", "KR42", "KR43", "KR44", "KA45", "KA46", "KA47", "KA48", "KA49",
    "KA50", "KA51", "KA52", "KA53", "KA54", "KA55", "KA56", "KA57", "KA58", "KT2",
    "KA60", "KA61", "KA62", "KM63", "KM64", "KM65", "KM66", "KM67", "KM68", "KM69",
    "KX70"};

// Name of a code; empty for a code outside 0 .. 70.
std::string_view devName(int typ);

// Codes each device type ring offers (first .. last inclusive).
inline constexpr int kG1TypFirst = 0, kG1TypLast = 28;
inline constexpr int kG2TypFirst = 0, kG2TypLast = 29;
inline constexpr int kAnTypFirst = 30, kAnTypLast = 69;

// ---- sets of type codes ----
// A constant set of codes 0 .. 127; codes outside are never members.
class TypeSet {
 public:
  constexpr TypeSet() = default;
  constexpr TypeSet(std::initializer_list<int> codes) {
    for (int c : codes) add(c);
  }
  static constexpr TypeSet range(int first, int last) {
    TypeSet s;
    for (int c = first; c <= last; ++c) s.add(c);
    return s;
  }
  constexpr bool has(int c) const {
    if (c < 0 || c >= 128) return false;
    return (bits_[c / 64] >> (c % 64)) & 1u;
  }
  constexpr bool operator()(int c) const { return has(c); }
  constexpr TypeSet operator|(const TypeSet& o) const {
    TypeSet s;
    s.bits_[0] = bits_[0] | o.bits_[0];
    s.bits_[1] = bits_[1] | o.bits_[1];
    return s;
  }
  constexpr int count() const {
    int n = 0;
    for (int c = 0; c < 128; ++c) n += has(c) ? 1 : 0;
    return n;
  }
  friend constexpr bool operator==(const TypeSet&, const TypeSet&) = default;

 private:
  constexpr void add(int c) {
    if (c >= 0 && c < 128) bits_[c / 64] |= std::uint64_t{1} << (c % 64);
  }
  std::uint64_t bits_[2] = {0, 0};
};

// ---- device type groups ----
enum class DevGrp : std::uint8_t {
  None,        // 0, 29: no instrument is driven
  ScpiGen,     // SCPI commands on the first RF path
  Sour2Gen,    // SCPI commands on the second RF path ("SOUR2", "OUTP2")
  LegacyGen,   // older generator command set
  Kt1,         // 1: tester with a special opening sequence
  Kt2,         // 2 (generator) and 59 (analyzer)
  Kg28,        // 28: USB generator through its driver library
  ScpiAna,     // SCPI receivers and analyzers
  CompactRcv,  // short receiver command set (settings panel KY)
  LegacyRcv,   // older receiver command set
  Ka60,        // analyzer with a command set of its own
  UsbAna,      // 61, 62: USB analyzers through their driver library
  Km63,        // SCPI power meter
  Km64,        // USB power sensor through its driver library
  Km65,        // power meter with its own command set
  Km66,        // power meter with its own command set
  Km6769,      // 67, 69: power meters sharing a legacy command set
  Km68,        // legacy power meter reached over RS-232 only
  Kx70,        // 70: offered by no ring, handled by no operation
};

inline constexpr TypeSet kScpiGenTypes = TypeSet::range(3, 8) | TypeSet::range(15, 21) | TypeSet{23, 24, 27};
inline constexpr TypeSet kSour2GenTypes{22, 25};
inline constexpr TypeSet kLegacyGenTypes = TypeSet::range(9, 14) | TypeSet{26};
inline constexpr TypeSet kKt2Types{DEV_KT2G, DEV_KT2A};
inline constexpr TypeSet kScpiAnaTypes = TypeSet{31, 34, 38, 40} | TypeSet::range(44, 58);
inline constexpr TypeSet kCompactRcvTypes{30, 35};
inline constexpr TypeSet kLegacyRcvTypes = TypeSet{32, 33, 36, 37, 39} | TypeSet::range(41, 43);
inline constexpr TypeSet kUsbAnaTypes{DEV_KA61, DEV_KA62};
inline constexpr TypeSet kKm6769Types{67, 69};
inline constexpr TypeSet kNoInstrumentTypes{DEV_NONE, DEV_EXTERNAL};

// Sets several operations share.
inline constexpr TypeSet kUsbTypes{DEV_KG28, DEV_KA61, DEV_KA62, DEV_KM64};   // interface forced to USB
inline constexpr TypeSet kSerialChainTypes{7, 15, 18, 51};   // serial settings applied on RS-232
inline constexpr TypeSet kRs232Types{7, 15, 18, 51, DEV_KM68};  // RS-232 offered
inline constexpr TypeSet kPowerMeterTypes = TypeSet::range(63, 69);  // zeroing, no reference switch

// Group of a code; DevGrp::None for a code outside 0 .. 70.
DevGrp devGroup(int typ);

inline bool isNoInstrument(int t) { return kNoInstrumentTypes.has(t); }
inline bool isScpiGen(int t) { return kScpiGenTypes.has(t); }
inline bool isSour2Gen(int t) { return kSour2GenTypes.has(t); }
inline bool isLegacyGen(int t) { return kLegacyGenTypes.has(t); }
inline bool isKt2(int t) { return kKt2Types.has(t); }
inline bool isScpiAna(int t) { return kScpiAnaTypes.has(t); }
inline bool isCompactRcv(int t) { return kCompactRcvTypes.has(t); }
inline bool isLegacyRcv(int t) { return kLegacyRcvTypes.has(t); }
inline bool isUsbAna(int t) { return kUsbAnaTypes.has(t); }
inline bool isUsbType(int t) { return kUsbTypes.has(t); }
inline bool isPowerMeter(int t) { return kPowerMeterTypes.has(t); }

// ---- interface codes (DevRec::Ift) ----
struct IftInfo {
  int code;
  const char* name;       // constant name
  const char* ring;       // "Interface" ring text
  const char* rscFormat;  // VISA resource name format; empty for USB (built per type)
};
inline constexpr IftInfo kIftTable[] = {
    {IFT_GPIB0, "IFT_GPIB0", "GPIB0", "GPIB0::%d::INSTR"},
    {IFT_GPIB1, "IFT_GPIB1", "GPIB1", "GPIB1::%d::INSTR"},
    {IFT_RS232, "IFT_RS232", "RS232", "ASRL%d::INSTR"},
    {IFT_TQIB, "IFT_TQIB", "LAN (TQIB)", "TQIB::%s::INSTR"},
    {IFT_VXI11, "IFT_VXI11", "LAN (VXI-11)", "TCPIP::%s::INSTR"},
    {IFT_USB, "IFT_USB", "USB", ""},
};
// Row of an interface code, or nullptr for an unassigned code (1, 3, 5, others).
const IftInfo* iftInfo(int code);

// ---- RF connector tables, indexed by DevRec::Rfp ----
inline constexpr int kKt1RfpRows = 3;
inline constexpr int kKt2RfpGRows = 8;  // rows 6 and 7 empty
inline constexpr int kKt2RfpARows = 4;
inline constexpr char Kt1Rfp[kKt1RfpRows][10] = {"RF1", "RF2", "RF3"};
inline constexpr char Kt2RfpG[kKt2RfpGRows][10] = {"RF1C", "RF1O", "RF2C", "RF3C", "RF3O", "RF4C", "", ""};
inline constexpr char Kt2RfpA[kKt2RfpARows][10] = {"RF1C", "RF2C", "RF3C", "RF4C"};

// Row text of a connector table; empty for an index outside the table.
std::string_view kt1RfpName(int rfp);
std::string_view kt2RfpGName(int rfp);
std::string_view kt2RfpAName(int rfp);
