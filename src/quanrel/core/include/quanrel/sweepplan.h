// The sweep plan: level steps, frequency points and the RF, LO and IF tables.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

inline constexpr int kMaxPlanPoints = 10'000'000;  // most points a plan may have

extern int NLvl;                 // level steps of a sweep (may be below 1)
extern int NSmp;                 // frequency points of a sweep
extern std::vector<double> G0Frq;  // MHz, generator 1 (RF), NSmp entries
extern std::vector<double> G1Frq;  // MHz, generator 2 (LO), NSmp entries
extern std::vector<double> AnFrq;  // MHz, analyzer (IF), NSmp entries

// Results of ClcSwpPar: 0 planned, or why the plan was refused.
inline constexpr int PLAN_OK = 0;
inline constexpr int PLAN_NOT_FINITE = -1;  // an input or a table value is not a finite number
inline constexpr int PLAN_TOO_MANY = -2;    // more than kMaxPlanPoints points, or levels beyond an int
inline constexpr int PLAN_LOG_RANGE = -3;   // logarithmic sweep with a start or stop of 0 or below
inline constexpr int PLAN_LOG_COUNT = -4;   // logarithmic sweep with a count below 2
inline constexpr int PLAN_NO_MEMORY = -5;   // the tables cannot be allocated

// Plans the sweep from g1, g2, an and sw, and writes an.FMin, an.FMax and (in
// the fixed modes) g2.FMax, g2.FCnt, g2.FSpn back. PLAN_OK when planned; a
// negative PLAN_ code when the plan is refused: then nothing at all has changed
// and the previous plan stays.
int ClcSwpPar();

// One frequency table of a sweep record: values that never change, held once
// for all the record's tables that have them (a sweep without frequency
// conversion has its IF table equal to its RF table).
class FrqTable {
 public:
  FrqTable() = default;
  // Made from its values and read as them, as the plain vector it replaces.
  FrqTable(std::vector<double> values)
      : values_(std::make_shared<const std::vector<double>>(std::move(values))) {}
  operator const std::vector<double>&() const { return values(); }

  const std::vector<double>& values() const { return values_ ? *values_ : none(); }
  std::size_t size() const { return values().size(); }
  bool empty() const { return values().empty(); }
  const double* data() const { return values().data(); }
  double operator[](std::size_t i) const { return values()[i]; }
  std::vector<double>::const_iterator begin() const { return values().begin(); }
  std::vector<double>::const_iterator end() const { return values().end(); }
  friend bool operator==(const FrqTable& a, const FrqTable& b) {
    return a.values_ == b.values_ || a.values() == b.values();
  }

 private:
  static const std::vector<double>& none() {
    static const std::vector<double> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<double>> values_;
};

// The generator levels of one measurement.
struct LvlSet {
  double lMin = 0;   // dBm, generator 1 start level
  double lSte = 0;   // dB, generator 1 level step
  double loLvl = 0;  // dBm, generator 2 level
  double level(int l) const { return lMin + l * lSte; }  // generator 1 level of step l
};
// The levels of g1 and g2 in force.
LvlSet LvlInForce();

// One sweep as it was planned: the frequency tables, the level count and the
// generator levels. Made once and never changed, it is shared by every trace
// measured with these tables, so a trace costs nothing beyond its readings
// (a trace keeps its own levels, see the trace store).
struct SwpRec {
  FrqTable rf;   // MHz, generator 1 per point (empty for a loaded data file)
  FrqTable lo;   // MHz, generator 2 per point (empty for a loaded data file)
  FrqTable ifq;  // MHz, analyzer per point
  int nLvl = 0;  // level steps (as planned; below 1 measures none)
  LvlSet lvl;    // the levels of the plan (0 for a loaded data file, whose traces take those in force)
  int nSmp() const { return static_cast<int>(ifq.size()); }
};
using SwpPtr = std::shared_ptr<const SwpRec>;

// The record of the plan in force: G0Frq, G1Frq, AnFrq, NLvl and the levels of
// g1 and g2. nullptr when memory runs out.
SwpPtr PlanSwpRec();
// True when both have the same frequency tables and level count, whatever
// their levels: a trace of the one fits a store of the other.
bool SameSwpTbl(const SwpRec& a, const SwpRec& b);
