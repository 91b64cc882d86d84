// Sweep planning: level count, point count, and the RF, LO and IF tables for
// the fixed-LO, fixed-IF and both-swept modes. The plan is computed into
// locals and committed at the end, so a refused plan changes nothing.
#include "quanrel/sweepplan.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <new>

#include "quanrel/settings.h"

int NLvl = 0;
int NSmp = 0;
std::vector<double> G0Frq;
std::vector<double> G1Frq;
std::vector<double> AnFrq;

namespace {

bool isFin(double v) { return std::isfinite(v); }
bool positive(double v) { return isFin(v) && v > 0; }

}  // namespace

int ClcSwpPar() {
  const double s = sw.UpperSB ? 1.0 : -1.0;
  const double num = sw.Num, den = sw.Den;
  auto K = [&](double f) { return ((s * f) * num) / den; };

  // 1. Level count. A zero step keeps one level; any other quotient must give
  //    a count that an int holds.
  int nLvl = 1;
  if (!isFin(g1.LMin)) return PLAN_NOT_FINITE;
  if (sw.LevelSweep && !isFin(g1.LSte)) return PLAN_NOT_FINITE;
  if (sw.LevelSweep && g1.LSte != 0) {
    const double q = (g1.LMax - g1.LMin) / g1.LSte;
    if (!isFin(q)) return PLAN_NOT_FINITE;
    if (std::fabs(q) >= static_cast<double>(INT_MAX)) return PLAN_TOO_MANY;
    nLvl = static_cast<int>(std::trunc(q)) + 1;
  }

  // 2. Point count and steps.
  const bool bothSwept = !sw.FixedLO && !sw.FixedIF;
  int nSmp = 1;
  double d1 = 0, d2 = 0;
  if (sw.LogSweep) {
    nSmp = sw.Count;
    if (nSmp < 2) return PLAN_LOG_COUNT;
    if (nSmp > kMaxPlanPoints) return PLAN_TOO_MANY;
    if (!isFin(g1.FMin) || !isFin(g1.FMax)) return PLAN_NOT_FINITE;
    if (!positive(g1.FMin) || !positive(g1.FMax)) return PLAN_LOG_RANGE;
    d1 = (std::log10(g1.FMax) - std::log10(g1.FMin)) / static_cast<double>(nSmp - 1);
    if (!sw.FixedLO) {
      // The LO table uses this step only when both are swept.
      if (bothSwept && (!isFin(g2.FMin) || !isFin(g2.FMax))) return PLAN_NOT_FINITE;
      if (bothSwept && (!positive(g2.FMin) || !positive(g2.FMax))) return PLAN_LOG_RANGE;
      d2 = (std::log10(g2.FMax) - std::log10(g2.FMin)) / static_cast<double>(nSmp - 1);
    }
  } else {
    d1 = sw.StepFreq;
    if (!isFin(d1) || !isFin(g1.FMin)) return PLAN_NOT_FINITE;
    if (d1 != 0) {
      const double q = std::fabs((g1.FMax - g1.FMin) / d1);
      if (!isFin(q)) return PLAN_NOT_FINITE;
      if (q >= static_cast<double>(kMaxPlanPoints)) return PLAN_TOO_MANY;
      nSmp = static_cast<int>(std::trunc(q)) + 1;
    }
  }

  // 3. Fixed LO: generator 2 stays at its start.
  double g2FMax = g2.FMax, g2FCnt = g2.FCnt, g2FSpn = g2.FSpn;
  if (sw.FixedLO) {
    g2FMax = g2.FMin;
    g2FCnt = g2.FMin;
    g2FSpn = 0;
  }

  // 4. New zero-filled tables.
  std::vector<double> rf, lo, ifq;
  try {
    rf.assign(static_cast<std::size_t>(nSmp), 0.0);
    lo.assign(static_cast<std::size_t>(nSmp), 0.0);
    ifq.assign(static_cast<std::size_t>(nSmp), 0.0);
  } catch (const std::bad_alloc&) {
    return PLAN_NO_MEMORY;
  }

  // 5. IF start.
  const double anFMin = std::fabs(K(g1.FMin) + g2.FMin);
  double anFMax = an.FMax;

  // 6. RF table.
  for (int i = 0; i < nSmp; ++i)
    rf[i] = sw.LogSweep ? std::pow(10.0, d1 * i) * g1.FMin : g1.FMin + d1 * i;

  // 7. The mode; fixed LO wins over fixed IF.
  if (sw.FixedLO) {
    anFMax = std::fabs(K(g1.FMax) + g2.FMin);
    for (int i = 0; i < nSmp; ++i) {
      lo[i] = g2.FMin;
      ifq[i] = std::fabs(K(rf[i]) + g2.FMin);
    }
  } else if (sw.FixedIF) {
    g2FMax = std::fabs(anFMin - K(g1.FMax));
    g2FCnt = 0.5 * (g2.FMin + g2FMax);
    g2FSpn = std::fabs(g2FMax - g2.FMin);
    for (int i = 0; i < nSmp; ++i) {
      ifq[i] = anFMin;
      lo[i] = std::fabs(anFMin - K(rf[i]));
    }
  } else {
    for (int i = 0; i < nSmp; ++i) {
      lo[i] = sw.LogSweep ? std::fabs(std::pow(10.0, d2 * i) * g2.FMin)
                          : std::fabs(g2.FMin + d1 * i);
      ifq[i] = std::fabs(K(rf[i]) + lo[i]);
      anFMax = std::fabs(K(g1.FMax) + g2FMax);
    }
  }

  // Every frequency the run sends must be a number (a factor of 0 or an infinite
  // LO start gives none).
  if (!isFin(anFMin)) return PLAN_NOT_FINITE;
  if (sw.FixedLO || bothSwept ? !isFin(anFMax) : !isFin(g2FMax) || !isFin(g2FCnt) || !isFin(g2FSpn))
    return PLAN_NOT_FINITE;
  for (int i = 0; i < nSmp; ++i)
    if (!isFin(rf[i]) || !isFin(lo[i]) || !isFin(ifq[i])) return PLAN_NOT_FINITE;

  // Commit.
  NLvl = nLvl;
  NSmp = nSmp;
  G0Frq.swap(rf);
  G1Frq.swap(lo);
  AnFrq.swap(ifq);
  an.FMin = anFMin;
  an.FMax = anFMax;
  g2.FMax = g2FMax;
  g2.FCnt = g2FCnt;
  g2.FSpn = g2FSpn;
  return 0;
}

LvlSet LvlInForce() { return LvlSet{g1.LMin, g1.LSte, g2.LMin}; }

SwpPtr PlanSwpRec() {
  try {
    auto rec = std::make_shared<SwpRec>();
    const std::size_t n = static_cast<std::size_t>(std::max(NSmp, 0));
    auto table = [n](const std::vector<double>& plan) {
      std::vector<double> v(plan.begin(), plan.begin() + static_cast<std::ptrdiff_t>(std::min(n, plan.size())));
      v.resize(n, 0.0);
      return v;
    };
    // A table with the very values of one before it is held once (copying a
    // table shares its values).
    auto same = [](const std::vector<double>& a, const FrqTable& b) {
      return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
    };
    std::vector<double> rf = table(G0Frq), lo = table(G1Frq), ifq = table(AnFrq);
    rec->rf = FrqTable(std::move(rf));
    rec->lo = same(lo, rec->rf) ? rec->rf : FrqTable(std::move(lo));
    rec->ifq = same(ifq, rec->rf) ? rec->rf : same(ifq, rec->lo) ? rec->lo : FrqTable(std::move(ifq));
    rec->nLvl = NLvl;
    rec->lvl = LvlInForce();
    return rec;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool SameSwpTbl(const SwpRec& a, const SwpRec& b) {
  return a.nLvl == b.nLvl && a.rf == b.rf && a.lo == b.lo && a.ifq == b.ifq;
}
