// Watches what the code under test asks operator new for, on this thread and
// while a meter lives: the bytes asked for, and a way to make allocations
// fail (beyond a total, or the n-th one) without taking the memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testutil {

class AllocMeter {
 public:
  // capBytes: a request that would take the total asked for beyond it throws
  // std::bad_alloc instead. failAt: the allocation of that number (0 the
  // first) throws std::bad_alloc; -1 none.
  explicit AllocMeter(std::size_t capBytes = SIZE_MAX, long failAt = -1);
  ~AllocMeter();
  AllocMeter(const AllocMeter&) = delete;
  AllocMeter& operator=(const AllocMeter&) = delete;

  std::size_t requested() const;  // bytes asked for, refused requests included
  long count() const;             // allocations asked for
  bool refused() const;           // some request was made to fail
};

// Bytes the heap holds in use now (small and large blocks).
std::size_t HeapInUse();

}  // namespace testutil
