// Which model serves which device type code, and the generator limits per group.
#include <array>

#include "sim/model_base.h"
#include "sim/models.h"

namespace sim {
namespace {

using Maker = std::unique_ptr<Instrument> (*)(Bench&, int, Role, const std::string&);

// Pairs a group name with its maker. A null maker means there is no model.
struct Group {
  const char* name;
  Maker make;
};

// One row per device type code 0..70 (name "" = no model).
const Group& groupOf(int type) {
  // The table is built once, on the first call, as a thread-safe static. Codes not listed, such as
  // 0, 29 and 70, keep none.
  static const Group none{"", nullptr};
  static const Group scpiGen{"scpi-gen", makeScpiGen}, path2{"path2-gen", makePathTwoGen},
      legacyGen{"legacy-gen", makeLegacyGen}, kt1{"kt1", makeKt1}, kt2{"kt2", makeKt2},
      kg28{"kg28", makeKg28}, scpiAna{"scpi-ana", makeScpiAna}, compact{"compact-rcv", makeCompactRcv},
      legacyRcv{"legacy-rcv", makeLegacyRcv}, ka60{"ka60", makeKa60}, ka61{"ka61", makeKa61},
      km63{"km63", makeMeter}, km64{"km64", makeKm64}, km65{"km65", makeMeter}, km66{"km66", makeMeter},
      km67{"km67", makeMeter}, km68{"km68", makeMeter}, km69{"km69", makeMeter};
  static const std::array<const Group*, 71> table = [&] {
    std::array<const Group*, 71> t{};
    t.fill(&none);
    for (int c : {3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 19, 20, 21, 23, 24, 27}) t[c] = &scpiGen;
    for (int c : {22, 25}) t[c] = &path2;
    for (int c : {9, 10, 11, 12, 13, 14, 26}) t[c] = &legacyGen;
    t[1] = &kt1;
    t[2] = t[59] = &kt2;
    t[28] = &kg28;
    for (int c : {31, 34, 38, 40}) t[c] = &scpiAna;
    for (int c = 44; c <= 58; ++c) t[c] = &scpiAna;
    t[30] = t[35] = &compact;
    for (int c : {32, 33, 36, 37, 39, 41, 42, 43}) t[c] = &legacyRcv;
    t[60] = &ka60;
    t[61] = t[62] = &ka61;
    t[63] = &km63;
    t[64] = &km64;
    t[65] = &km65;
    t[66] = &km66;
    t[67] = &km67;
    t[68] = &km68;
    t[69] = &km69;
    return t;
  }();
  // Codes outside 0..70 also map to none, so modelGroup gives "" and makeModel gives nullptr.
  return type >= 0 && type <= 70 ? *table[static_cast<std::size_t>(type)] : none;
}

}  // namespace

std::string modelGroup(int type) { return groupOf(type).name; }

std::unique_ptr<Instrument> makeModel(Bench& bench, int type, Role role, const std::string& address) {
  const Group& g = groupOf(type);
  return g.make ? g.make(bench, type, role, address) : nullptr;
}

// Only the path2-gen and legacy-gen groups have limits of their own. Every other type, including
// non-generators, gets the default row.
GenLimits genLimits(int type) {
  const std::string g = modelGroup(type);
  if (g == "path2-gen") return {-130, 18, 100e3, 6e9};
  if (g == "legacy-gen") return {-140, 13, 100e3, 2.08e9};
  return {-130, 20, 9e3, 6e9};
}

std::vector<std::string> unknownCommands(Instrument* inst) {
  // Instruments that do not derive from ModelBase yield an empty list.
  auto* m = dynamic_cast<ModelBase*>(inst);
  return m ? m->unknownCommands() : std::vector<std::string>{};
}

}  // namespace sim
