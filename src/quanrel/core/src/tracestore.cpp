// The trace store. Every trace keeps the dimensions it was made with; a new
// store or trace is built aside and swapped in only when complete, so a failed
// allocation leaves the store as it was.
#include "quanrel/tracestore.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

TrcStore r;
int NTrc = 0;
std::vector<double> Nrm;

namespace {

std::size_t g_limit = std::size_t(512) << 20;

bool makTrace(int nLvl, int nSmp, Trace& out) {
  nLvl = std::max(nLvl, 0);
  nSmp = std::max(nSmp, 0);
  try {
    Trace t;
    t.nSmp = nSmp;
    t.Lvl.resize(static_cast<std::size_t>(nLvl));
    for (auto& l : t.Lvl) l.Val.assign(static_cast<std::size_t>(nSmp), 0.0);
    out = std::move(t);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// What a trace of these counts costs against the limit, in units of one
// reading: its readings plus its level records and its own trace record (a
// record weighs about four readings), or SIZE_MAX when it overflows. Counting
// the records keeps very many empty level steps, or very many traces without
// any level step, from passing as free.
constexpr std::size_t kRecordCost = 4;
std::size_t traceValues(int nLvl, int nSmp) {
  const auto l = static_cast<std::size_t>(std::max(nLvl, 0));
  const auto s = static_cast<std::size_t>(std::max(nSmp, 0)) + kRecordCost;
  if (l > (SIZE_MAX - kRecordCost) / s) return SIZE_MAX;
  return l * s + kRecordCost;
}

}  // namespace

Trace* TrcStore::trace(int t) {
  return (t >= 0 && t < size()) ? &traces_[static_cast<std::size_t>(t)] : nullptr;
}
const Trace* TrcStore::trace(int t) const {
  return (t >= 0 && t < size()) ? &traces_[static_cast<std::size_t>(t)] : nullptr;
}
TrcLvl* TrcStore::at(int t, int l) {
  Trace* tr = trace(t);
  return (tr && l >= 0 && l < tr->nLvl()) ? &tr->Lvl[static_cast<std::size_t>(l)] : nullptr;
}
const TrcLvl* TrcStore::at(int t, int l) const {
  const Trace* tr = trace(t);
  return (tr && l >= 0 && l < tr->nLvl()) ? &tr->Lvl[static_cast<std::size_t>(l)] : nullptr;
}
bool TrcStore::get(int t, int l, int i, double& v) const {
  const TrcLvl* lv = at(t, l);
  if (!lv || i < 0 || static_cast<std::size_t>(i) >= lv->Val.size()) return false;
  v = lv->Val[static_cast<std::size_t>(i)];
  return true;
}
bool TrcStore::put(int t, int l, int i, double v) {
  TrcLvl* lv = at(t, l);
  if (!lv || i < 0 || static_cast<std::size_t>(i) >= lv->Val.size()) return false;
  lv->Val[static_cast<std::size_t>(i)] = v;
  return true;
}
int TrcStore::nLvl(int t) const {
  const Trace* tr = trace(t);
  return tr ? tr->nLvl() : 0;
}
int TrcStore::nSmp(int t) const {
  const Trace* tr = trace(t);
  return tr ? tr->nSmp : 0;
}
std::size_t TrcStore::values() const {
  std::size_t n = 0;
  for (const auto& t : traces_) n += t.Lvl.size() * static_cast<std::size_t>(t.nSmp);
  return n;
}

std::size_t TrcStoreLimit(std::size_t maxValues) {
  std::size_t old = g_limit;
  g_limit = maxValues;
  return old;
}

bool MakTrcStore(int nTrc, int nLvl, int nSmp, TrcStore& out) {
  const auto n = static_cast<std::size_t>(std::max(nTrc, 0));
  const std::size_t per = traceValues(nLvl, nSmp);
  if (per == SIZE_MAX || (n && per > g_limit / n)) return false;
  TrcStore st;
  try {
    st.traces().resize(n);
  } catch (const std::exception&) {
    return false;
  }
  for (auto& t : st.traces())
    if (!makTrace(nLvl, nSmp, t)) return false;
  out = std::move(st);
  return true;
}

int MakAllArr() {
  TrcStore st;
  std::vector<double> nrm;
  if (!MakTrcStore(NTrc, NLvl, NSmp, st)) {
    NTrc = r.size();
    return -1;
  }
  try {
    nrm.assign(static_cast<std::size_t>(std::max(NSmp, 0)), 0.0);
  } catch (const std::bad_alloc&) {
    NTrc = r.size();
    return -1;
  }
  r = std::move(st);
  Nrm.swap(nrm);
  NTrc = r.size();
  return 0;
}

int AddTrcArr() {
  const std::size_t per = traceValues(NLvl, NSmp);
  std::size_t held = 0;
  for (const auto& tr : r.traces()) held += traceValues(tr.nLvl(), tr.nSmp);
  Trace t;
  if (per == SIZE_MAX || per > g_limit || held > g_limit - per || !makTrace(NLvl, NSmp, t)) {
    NTrc = r.size();
    return -1;
  }
  try {
    r.traces().push_back(std::move(t));
  } catch (const std::exception&) {
    NTrc = r.size();
    return -1;
  }
  NTrc = r.size();
  return 0;
}

void DelTrcArr() {
  if (r.size() > 1) r.traces().pop_back();
  NTrc = r.size();
}

int DelAllArr() {
  r.traces().clear();
  r.traces().shrink_to_fit();
  NTrc = 0;
  return 0;
}
