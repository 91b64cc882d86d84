// The replaced global operator new and delete behind AllocMeter.
#include "alloc_meter.h"

#include <malloc.h>

#include <algorithm>

#include <cstdlib>
#include <new>

namespace {

// Per-thread meter state: armed only while a meter lives. A cap of SIZE_MAX and a failAt of -1
// mean no limit and no forced failure.
struct State {
  bool armed = false;
  std::size_t cap = SIZE_MAX;
  long failAt = -1;
  std::size_t requested = 0;
  long count = 0;
  bool refused = false;
};
// Because this is thread_local, allocations on other threads are never counted and never made to
// fail.
thread_local State g;

void* allocate(std::size_t n) {
  if (g.armed) {
    // Clamping requested to cap keeps the subtraction from wrapping. With cap 100, requested 80
    // and n 30, the check is 30 > 20, so the request is refused. Once requested reaches cap, the
    // room left is 0, so any n above 0 is refused.
    const bool overCap = n > g.cap - std::min(g.requested, g.cap);
    // The total saturates at SIZE_MAX instead of wrapping, and it includes refused requests.
    g.requested = n > SIZE_MAX - g.requested ? SIZE_MAX : g.requested + n;
    // count is compared before it is incremented, so failAt 0 fails the very first allocation.
    const bool fail = overCap || g.count == g.failAt;
    ++g.count;
    if (fail) {
      g.refused = true;
      return nullptr;
    }
  }
  // A zero-byte request is turned into one byte, so a successful operator new never gets a null
  // result from malloc(0).
  return std::malloc(n ? n : 1);
}

}  // namespace

void* operator new(std::size_t n) {
  // A null from allocate becomes std::bad_alloc here, while the nothrow forms below return the
  // null as it is.
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
// Every form of new draws on malloc, so every form of delete releases with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace testutil {

// Each new meter arms the state and zeroes all totals, so a nested meter also resets the outer
// one's counts.
AllocMeter::AllocMeter(std::size_t capBytes, long failAt) { g = State{true, capBytes, failAt, 0, 0, false}; }
// Only disarms: the totals stay as they were until the next meter is made.
AllocMeter::~AllocMeter() { g.armed = false; }
std::size_t AllocMeter::requested() const { return g.requested; }
long AllocMeter::count() const { return g.count; }
bool AllocMeter::refused() const { return g.refused; }

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  // Uses glibc mallinfo2: uordblks counts bytes in use in the arenas and hblkhd counts bytes in
  // separately mapped large blocks.
  return m.uordblks + m.hblkhd;
}

}  // namespace testutil
