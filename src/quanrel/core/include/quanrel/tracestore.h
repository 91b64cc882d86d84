// The trace store: one trace per Start or Repeat, each with level steps of
// readings, their plot handles and the generator levels it was measured at,
// and the one set of frequency tables all its traces were measured with.
// Every trace records the dimensions it was made with; accessors refuse
// anything outside them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "quanrel/sweepplan.h"

// Tells a reader that uses a level step's readings where they lie (a graph
// plot drawn from the store) whether they are still there: the token ends
// when the record, and with it its array, goes or is overwritten. A copy of
// a record has a token of its own.
class ValLife {
 public:
  ValLife() = default;
  ValLife(const ValLife&) noexcept {}
  ValLife& operator=(const ValLife&) noexcept {
    tok_.reset();
    return *this;
  }
  ValLife(ValLife&&) noexcept = default;
  ValLife& operator=(ValLife&& o) noexcept {
    tok_ = std::move(o.tok_);
    return *this;
  }
  // The token to watch; the first call takes kBytes from the heap and throws
  // std::bad_alloc when it cannot (nothing changes then).
  std::weak_ptr<const void> watch() {
    if (!tok_) {
      auto t = std::make_shared<const char>('\0');
      tok_ = std::make_unique<std::shared_ptr<const char>>(std::move(t));
    }
    return *tok_;
  }
  static constexpr std::size_t kBytes = 96;  // what a token takes from the heap, at most

 private:
  // One pointer wide, so that a level record stays as small as it was.
  std::unique_ptr<std::shared_ptr<const char>> tok_;
};

struct TrcLvl {
  std::vector<double> Val;  // readings, one per frequency point (size = the trace's points; never resized)
  int hPnt = 0;             // first point plot of the level step, 0 = none
  int hPlt = 0;             // line plot of the level step, 0 = none
  ValLife life;             // watched by plots drawn from Val in place
};

struct Trace {
  std::vector<TrcLvl> Lvl;  // level steps (size = the trace's level count)
  int nSmp = 0;             // points per level step this trace was made with
  // The levels the trace was measured at (those in force when the store or
  // Repeat made it, then the run's own); none for a trace read from a data
  // file, which holds no levels: it takes the levels in force whenever it is
  // read relative to them.
  std::optional<LvlSet> lvl;
  int nLvl() const { return static_cast<int>(Lvl.size()); }
};

class TrcStore {
 public:
  int size() const { return static_cast<int>(traces_.size()); }
  bool empty() const { return traces_.empty(); }

  // nullptr outside the store.
  Trace* trace(int t);
  const Trace* trace(int t) const;
  // nullptr when trace t has no level step l.
  TrcLvl* at(int t, int l);
  const TrcLvl* at(int t, int l) const;
  // false (v untouched / nothing written) when the point lies outside trace t.
  bool get(int t, int l, int i, double& v) const;
  bool put(int t, int l, int i, double v);
  // Dimensions recorded for trace t; 0 when there is no trace t.
  int nLvl(int t) const;
  int nSmp(int t) const;
  // The generator levels of trace t: its own, else (a loaded trace, or no
  // trace t) the levels of g1 and g2 in force at the call.
  LvlSet lvlOf(int t) const;
  // Total readings held.
  std::size_t values() const;
  // Bytes the store takes from the heap: the table of traces, each trace's
  // table of level records and each level step's readings.
  std::size_t bytes() const;

  std::vector<Trace>& traces() { return traces_; }
  const std::vector<Trace>& traces() const { return traces_; }

  // The sweep the traces were measured with: its frequency tables and counts
  // are those of every trace (each trace keeps its levels itself). nullptr
  // for an empty store.
  SwpPtr swp;

 private:
  std::vector<Trace> traces_;
};

extern TrcStore r;
extern int NTrc;                // traces in r (kept equal to r.size() by the operations)
extern std::vector<double> Nrm; // dB per point, NSmp entries when made
extern SwpPtr NrmSwp;           // the sweep Nrm was taken on; nullptr before Normalize

// New store of NTrc traces of NLvl x NSmp zero readings with the sweep of the
// plan in force, each trace with the levels in force, and a zero Nrm of NSmp
// taken on no sweep. 0, or -1 when the store would exceed its limit or memory
// runs out: then the previous store, Nrm and NTrc stay as they were.
int MakAllArr();
// One more trace of NLvl x NSmp zeros with the levels in force. 0, or -1
// (store unchanged).
int AddTrcArr();
// Drops the newest trace while more than one exists.
void DelTrcArr();
// Releases every trace and the store's sweep; NTrc 0. Returns 0.
int DelAllArr();

// The store's limit, in units of one reading (8 bytes; default 512 Mi, that
// is 4 GiB): everything the store takes from the heap, its tables of traces
// and level records and its readings with the allocator's own share, counts
// against it, and so does Nrm. A quarter of the machine's physical memory
// bounds it further. A request beyond it is refused like an allocation
// failure. Returns the old limit.
std::size_t TrcStoreLimit(std::size_t maxValues);
// The limit in force, in bytes.
std::size_t TrcStoreMaxBytes();
// What the heap takes for one block of n bytes (0 for none).
std::size_t TrcBlockBytes(std::size_t n);

// What a store of nTrc traces of nLvl x nSmp readings takes from the heap
// (counts below 0 count as 0).
std::size_t TrcStoreBytes(int nTrc, int nLvl, int nSmp);

// A store of nTrc traces of nLvl x nSmp zeros without levels of their own
// (the caller gives them theirs), or false when it, together
// with extraBytes that the caller allocates beside it, exceeds the limit or
// memory runs out (out untouched). Counts below 0 count as 0. With onlyRoom
// the readings are not made: each level step's Val is empty with room for
// nSmp, so that a reader filling them in order takes memory only for what it
// has filled; it makes every Val nSmp long before the store is used.
bool MakTrcStore(int nTrc, int nLvl, int nSmp, TrcStore& out, std::size_t extraBytes = 0, bool onlyRoom = false);
