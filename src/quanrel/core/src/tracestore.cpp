// The trace store. Every trace keeps the dimensions it was made with; a new
// store or trace is built aside and swapped in only when complete, so a failed
// allocation leaves the store as it was.
#include "quanrel/tracestore.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include <unistd.h>

TrcStore r;
int NTrc = 0;
std::vector<double> Nrm;
SwpPtr NrmSwp;

namespace {

std::size_t g_limit = std::size_t(512) << 20;  // readings

constexpr std::size_t kMax = SIZE_MAX;
std::size_t addSat(std::size_t a, std::size_t b) { return a > kMax - b ? kMax : a + b; }
std::size_t mulSat(std::size_t a, std::size_t b) { return (a && b > kMax / a) ? kMax : a * b; }

// The store never takes more than a quarter of the machine's memory: a
// loaded file is built beside the store it replaces, so the two together
// stay within half of it.
std::size_t physicalLimit() {
  static const std::size_t bytes = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0) return kMax;
    return mulSat(static_cast<std::size_t>(pages), static_cast<std::size_t>(page)) / 4;
  }();
  return bytes;
}

bool makTrace(int nLvl, int nSmp, Trace& out, bool onlyRoom = false) {
  nLvl = std::max(nLvl, 0);
  nSmp = std::max(nSmp, 0);
  try {
    Trace t;
    t.nSmp = nSmp;
    t.Lvl.resize(static_cast<std::size_t>(nLvl));
    for (auto& l : t.Lvl) {
      if (onlyRoom)
        l.Val.reserve(static_cast<std::size_t>(nSmp));
      else
        l.Val.assign(static_cast<std::size_t>(nSmp), 0.0);
    }
    out = std::move(t);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// What one trace of these counts takes besides its entry in the table of
// traces: its table of level records and each level step's readings.
std::size_t traceBytes(int nLvl, int nSmp) {
  const auto l = static_cast<std::size_t>(std::max(nLvl, 0));
  const auto s = static_cast<std::size_t>(std::max(nSmp, 0));
  const std::size_t vals = TrcBlockBytes(mulSat(s, sizeof(double)));
  return addSat(TrcBlockBytes(mulSat(l, sizeof(TrcLvl))), mulSat(l, vals));
}

// A table of n traces of these counts.
std::size_t storeBytes(std::size_t n, int nLvl, int nSmp) {
  return addSat(TrcBlockBytes(mulSat(n, sizeof(Trace))), mulSat(n, traceBytes(nLvl, nSmp)));
}

bool fits(std::size_t bytes) { return bytes <= TrcStoreMaxBytes(); }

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
LvlSet TrcStore::lvlOf(int t) const {
  const Trace* tr = trace(t);
  if (tr != nullptr && tr->lvl) return *tr->lvl;
  return LvlInForce();
}
int TrcStore::nLvl(int t) const {
  const Trace* tr = trace(t);
  return tr ? tr->nLvl() : 0;
}
int TrcStore::nSmp(int t) const {
  const Trace* tr = trace(t);
  return tr ? tr->nSmp : 0;
}
std::size_t TrcStore::bytes() const {
  std::size_t n = TrcBlockBytes(mulSat(traces_.capacity(), sizeof(Trace)));
  for (const auto& t : traces_) n = addSat(n, traceBytes(t.nLvl(), t.nSmp));
  return n;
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

std::size_t TrcBlockBytes(std::size_t n) {
  if (n == 0) return 0;
  // glibc: 8 bytes of header, 16-byte steps, 32 bytes at least; large
  // blocks are pages of their own.
  constexpr std::size_t kMmapAt = std::size_t(128) << 10, kPage = 4096;
  if (n >= kMmapAt) return addSat(n, 16 + kPage - 1) / kPage * kPage;
  return std::max<std::size_t>(32, (n + 8 + 15) / 16 * 16);
}

std::size_t TrcStoreMaxBytes() { return std::min(mulSat(g_limit, sizeof(double)), physicalLimit()); }

std::size_t TrcStoreBytes(int nTrc, int nLvl, int nSmp) {
  return storeBytes(static_cast<std::size_t>(std::max(nTrc, 0)), nLvl, nSmp);
}

bool MakTrcStore(int nTrc, int nLvl, int nSmp, TrcStore& out, std::size_t extraBytes, bool onlyRoom) {
  const auto n = static_cast<std::size_t>(std::max(nTrc, 0));
  if (!fits(addSat(storeBytes(n, nLvl, nSmp), extraBytes))) return false;
  TrcStore st;
  try {
    st.traces().resize(n);
  } catch (const std::exception&) {
    return false;
  }
  for (auto& t : st.traces())
    if (!makTrace(nLvl, nSmp, t, onlyRoom)) return false;
  out = std::move(st);
  return true;
}

int MakAllArr() {
  TrcStore st;
  std::vector<double> nrm;
  const std::size_t nrmBytes = TrcBlockBytes(static_cast<std::size_t>(std::max(NSmp, 0)) * sizeof(double));
  if (!MakTrcStore(NTrc, NLvl, NSmp, st, nrmBytes) || !(st.swp = PlanSwpRec())) {
    NTrc = r.size();
    return -1;
  }
  try {
    nrm.assign(static_cast<std::size_t>(std::max(NSmp, 0)), 0.0);
  } catch (const std::bad_alloc&) {
    NTrc = r.size();
    return -1;
  }
  for (Trace& t : st.traces()) t.lvl = st.swp->lvl;
  r = std::move(st);
  Nrm.swap(nrm);
  NrmSwp.reset();
  NTrc = r.size();
  return 0;
}

int AddTrcArr() {
  // The table of traces grows by one entry at a time, so that it holds no
  // room that the limit does not see.
  auto& tr = r.traces();
  const std::size_t cap = std::max(tr.capacity(), tr.size() + 1);
  const std::size_t after = addSat(r.bytes() - TrcBlockBytes(tr.capacity() * sizeof(Trace)),
                                   addSat(TrcBlockBytes(cap * sizeof(Trace)), traceBytes(NLvl, NSmp)));
  Trace t;
  if (!fits(addSat(after, TrcBlockBytes(Nrm.size() * sizeof(double)))) || !makTrace(NLvl, NSmp, t)) {
    NTrc = r.size();
    return -1;
  }
  t.lvl = LvlInForce();
  try {
    tr.reserve(tr.size() + 1);
    tr.push_back(std::move(t));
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
  r.swp.reset();
  NTrc = 0;
  return 0;
}
