#pragma once
// w = scale * (x^T A) with A's rows shared out by row ranges instead of
// column ranges, so that the task which then updates a range of rows is
// the one that read them: split by columns, every core reads every row and
// half of what it reads was last written by the other core.
//
// Every w[j] stays the one chain fma(x[r], A[r][j], w[j]) over ascending r
// (fyrel::gemv_transpose's), then one multiply by `scale`: part p adds its
// rows to a block of columns only after part p - 1 has added its own, and
// the last part scales the block. Blocks are claimed, not assigned: a part
// that finds the block it waits for unclaimed sums it itself, so no task
// ever waits on work that has not started (a task may run late, or on the
// caller after its own share).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kavo_ops {

class ChainedColumnSums {
 public:
  // A: `rows` rows of `columns` entries, `stride` apart, the first at `a`;
  // x holds `rows` entries; w (`columns` entries) is added to.
  ChainedColumnSums(const double* a, std::size_t stride, std::size_t rows, std::size_t columns, const double* x,
                    double* w, double scale, std::size_t parts, std::size_t block);

  // Part `part`'s rows (part_range(rows, parts, part)), block by block.
  void run_part(std::size_t part) noexcept;

 private:
  enum : std::uint8_t { kOpen = 0, kClaimed = 1, kDone = 2 };
  std::atomic<std::uint8_t>& state(std::size_t part, std::size_t b) noexcept { return states_[part * blocks_ + b]; }
  void sum_claimed(std::size_t part, std::size_t b) noexcept;
  void wait_done(std::size_t part, std::size_t b) noexcept;

  const double* a_;
  std::size_t stride_, rows_, columns_;
  const double* x_;
  double* w_;
  double scale_;
  std::size_t parts_, block_, blocks_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> states_;
};

}  // namespace kavo_ops
