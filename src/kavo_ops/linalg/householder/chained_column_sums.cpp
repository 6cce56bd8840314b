/*
 * Works out column sums part by part. Each part claims its blocks of columns in order, and before
 * adding its rows to a block it waits until the previous part's rows are in, summing that block
 * itself if no task has claimed it yet. A block's state goes from open to claimed to done. Done is
 * stored with release, so the next part's acquire load sees the finished w values.
 */
#include "kavo_ops/linalg/householder/chained_column_sums.h"

#include <algorithm>

#include "fyrel/gemv/gemv.h"
#include "kavo_ops/parallel/for_each_part.h"
#include "platform/cpu_pause.h"

namespace kavo_ops {

// The block count rounds up: 10 columns in blocks of 4 give 3 blocks, the last 2 wide. A parts or
// block of 0 is taken as 1. make_unique value-initialises the states to kOpen.
ChainedColumnSums::ChainedColumnSums(const double* a, std::size_t stride, std::size_t rows, std::size_t columns,
                                     const double* x, double* w, double scale, std::size_t parts, std::size_t block)
    : a_(a), stride_(stride), rows_(rows), columns_(columns), x_(x), w_(w), scale_(scale),
      parts_(std::max<std::size_t>(parts, 1)), block_(std::max<std::size_t>(block, 1)),
      blocks_((columns + block_ - 1) / block_),
      states_(std::make_unique<std::atomic<std::uint8_t>[]>(parts_ * blocks_)) {}

void ChainedColumnSums::sum_claimed(std::size_t part, std::size_t b) noexcept {
  // This may recurse down the chain: part p-1 may in turn sum part p-2's block, up to `parts`
  // deep.
  if (part > 0) wait_done(part - 1, b);
  const PartRange range = part_range(rows_, parts_, part);
  const std::size_t c0 = b * block_;
  const std::size_t width = std::min(block_, columns_ - c0);
  const std::size_t count = range.end - range.begin;
  if (count > 0) {
    const double* first = a_ + range.begin * stride_ + c0;
    fyrel::gemv_transpose(first, width + stride_ * (count - 1), x_ + range.begin, count, w_ + c0, width, count,
                          width, stride_);
  }
  // Only the last part scales, once every row's fma is in the chain.
  if (part + 1 == parts_) {
    for (std::size_t j = c0; j < c0 + width; ++j) w_[j] *= scale_;
  }
  state(part, b).store(kDone, std::memory_order_release);
}

void ChainedColumnSums::wait_done(std::size_t part, std::size_t b) noexcept {
  for (;;) {
    std::uint8_t seen = state(part, b).load(std::memory_order_acquire);
    if (seen == kDone) return;
    // A waiter that finds the block still open takes its work, so it never spins on a task that
    // has not started.
    if (seen == kOpen && state(part, b).compare_exchange_strong(seen, kClaimed, std::memory_order_acq_rel)) {
      sum_claimed(part, b);
      return;
    }
    platform::cpu_pause();
  }
}

void ChainedColumnSums::run_part(std::size_t part) noexcept {
  for (std::size_t b = 0; b < blocks_; ++b) {
    std::uint8_t open = kOpen;
    // A block another task has claimed is finished by that task.
    if (state(part, b).compare_exchange_strong(open, kClaimed, std::memory_order_acq_rel)) sum_claimed(part, b);
  }
}

}  // namespace kavo_ops
