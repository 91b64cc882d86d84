// Look-ups over the device type, interface and connector tables.
#include "tqdevlib/devtypes.h"

#include <array>

namespace {

// Built at compile time. The first set that holds a code decides its group, so a code listed in
// two sets takes the earlier one. A code in no set is None.
constexpr std::array<DevGrp, kDevTypCount> makeGroupTable() {
  std::array<DevGrp, kDevTypCount> g{};
  for (int t = 0; t < kDevTypCount; ++t) {
    DevGrp v = DevGrp::None;
    if (kScpiGenTypes.has(t)) v = DevGrp::ScpiGen;
    else if (kSour2GenTypes.has(t)) v = DevGrp::Sour2Gen;
    else if (kLegacyGenTypes.has(t)) v = DevGrp::LegacyGen;
    else if (t == DEV_KT1) v = DevGrp::Kt1;
    else if (kKt2Types.has(t)) v = DevGrp::Kt2;
    else if (t == DEV_KG28) v = DevGrp::Kg28;
    else if (kScpiAnaTypes.has(t)) v = DevGrp::ScpiAna;
    else if (kCompactRcvTypes.has(t)) v = DevGrp::CompactRcv;
    else if (kLegacyRcvTypes.has(t)) v = DevGrp::LegacyRcv;
    else if (t == DEV_KA60) v = DevGrp::Ka60;
    else if (kUsbAnaTypes.has(t)) v = DevGrp::UsbAna;
    else if (t == DEV_KM63) v = DevGrp::Km63;
    else if (t == DEV_KM64) v = DevGrp::Km64;
    else if (t == 65) v = DevGrp::Km65;
    else if (t == 66) v = DevGrp::Km66;
    else if (kKm6769Types.has(t)) v = DevGrp::Km6769;
    else if (t == DEV_KM68) v = DevGrp::Km68;
    else if (t == DEV_KX70) v = DevGrp::Kx70;
    g[static_cast<std::size_t>(t)] = v;
  }
  return g;
}

constexpr auto kGroupOf = makeGroupTable();

// Gives an empty view for an index outside the table's rows, so a bad code never reads past the
// array.
template <std::size_t Rows>
std::string_view row(const char (&table)[Rows][10], int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= Rows) return {};
  return table[i];
}

}  // namespace

std::string_view devName(int typ) { return row(DevNam, typ); }

// A code outside 0 to kDevTypCount-1 gives None rather than indexing past kGroupOf.
DevGrp devGroup(int typ) {
  if (typ < 0 || typ >= kDevTypCount) return DevGrp::None;
  return kGroupOf[static_cast<std::size_t>(typ)];
}

// Linear search that returns the first row with this code, or nullptr when no row has it.
const IftInfo* iftInfo(int code) {
  for (const auto& r : kIftTable)
    if (r.code == code) return &r;
  return nullptr;
}

std::string_view kt1RfpName(int rfp) { return row(Kt1Rfp, rfp); }
std::string_view kt2RfpGName(int rfp) { return row(Kt2RfpG, rfp); }
std::string_view kt2RfpAName(int rfp) { return row(Kt2RfpA, rfp); }
