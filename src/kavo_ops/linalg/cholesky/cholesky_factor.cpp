#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "kavo/assign/to_row_major.h"
#include "kavo_ops/linalg/cholesky/cholesky.h"
#include "kavo_ops/linalg/common/finite_input.h"
#include "kavo_ops/linalg/common/square_order.h"
#include "kavo_ops/parallel/executor_loops.h"
#include "kavo_ops/slice_kernels/slice_kernel_table.h"
#include "platform/address_wait.h"
#include "platform/cpu_pause.h"
#include "platform/interrupt.h"
#include "platform/invariant_failure.h"

namespace kavo_ops {
namespace {

// Rows factored together. Entry (i, j) waits on entry (i, j - 1) through
// its dot and division, so the group's rows are the independent chains that
// hide that latency; 24 (four register groups of the dot kernel) measured
// fastest for small factors.
constexpr std::size_t kRowGroup = 24;

// Rows [first, first + count) of L. Columns left of the group come a source
// group of rows at a time, each after `ready(source)` says that group is
// final (false: give up, another part failed). Returns the failing pivot's
// row, if any, or stops quietly when `ready` gave up.
//
// For every earlier row j the group's dots share L[j], which is then read
// once per group instead of once per row. Inside the group, column j's
// entries are computed together the same way once its pivot is known. Each
// entry keeps its own dot (the lone dot_slice bits), subtraction and
// division, so the factor is the plain row loop's bit for bit whichever
// thread computes it and whenever.
template <class Ready>
std::optional<std::size_t> factor_row_group(double* l, std::size_t n, std::size_t first,
                                            SliceKernelTable::DotGroupF64 dots, Ready&& ready) {
  const std::size_t count = std::min(kRowGroup, n - first);
  const double* rows[kRowGroup];
  double sums[kRowGroup];
  for (std::size_t g = 0; g < count; ++g) rows[g] = l + (first + g) * n;
  for (std::size_t source = 0; source * kRowGroup < first; ++source) {
    if (!ready(source)) return std::nullopt;
    const std::size_t source_end = std::min(first, (source + 1) * kRowGroup);
    for (std::size_t j = source * kRowGroup; j < source_end; ++j) {
      const double* row_j = l + j * n;
      dots(row_j, rows, count, j, sums);
      for (std::size_t g = 0; g < count; ++g) {
        double* row_i = l + (first + g) * n;
        row_i[j] = (row_i[j] - sums[g]) / row_j[j];
      }
    }
  }
  for (std::size_t d = 0; d < count; ++d) {
    const std::size_t j = first + d;
    double* row_j = l + j * n;
    // Rows j .. first + count - 1 against row j: the pivot, then column j.
    dots(row_j, rows + d, count - d, j, sums);
    const double x = row_j[j] - sums[0];
    // NaN included: a finite input can overflow inside L, and a NaN pivot
    // must not pass as success.
    if (!(x > 0.0)) return j;
    row_j[j] = std::sqrt(x);
    for (std::size_t g = 1; g < count - d; ++g) {
      double* row_i = l + (j + g) * n;
      row_i[j] = (row_i[j] - sums[g]) / row_j[j];
    }
    for (std::size_t k = j + 1; k < n; ++k) row_j[k] = 0.0;
  }
  return std::nullopt;
}

// Row groups handed out in order, one at a time, to the executor's tasks: a
// group computes its columns from every finished group while the group
// before it is still working on its own, and waits only for the groups it
// has not yet got to. Groups finish in order (a group's diagonal block
// needs every earlier group), so one counter says which are final. A task
// waits only for groups already claimed by a running task, so tasks run
// one after another (nested calls) never wait.
class RowGroupProgress {
 public:
  // Whether groups [0, source] are final; false once the factorization stopped.
  bool wait_for(std::uint32_t source) {
    for (unsigned spins = 0;; ++spins) {
      std::uint32_t word = word_.load(std::memory_order_acquire);
      if (word & kStopped) return false;
      if (word > source) return true;
      if (spins < kSpins) {
        platform::cpu_pause();
        continue;
      }
      // The group's owner may have lost its core: sleep until the word moves.
      sleepers_.fetch_add(1, std::memory_order_seq_cst);
      word = word_.load(std::memory_order_seq_cst);
      if (!(word & kStopped) && word <= source) platform::wait_on_address(word_, word);
      sleepers_.fetch_sub(1, std::memory_order_relaxed);
    }
  }
  // The next group in order is final.
  void finish_next() {
    word_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) platform::wake_by_address_all(word_);
  }
  void stop() {
    word_.fetch_or(kStopped, std::memory_order_seq_cst);
    platform::wake_by_address_all(word_);
  }
  bool stopped() const { return (word_.load(std::memory_order_relaxed) & kStopped) != 0; }

 private:
  static constexpr std::uint32_t kStopped = std::uint32_t{1} << 31;
  // Pauses before sleeping: a group's remaining columns take a few
  // microseconds, a sleep and a wake-up about as long.
  static constexpr unsigned kSpins = 512;
  std::atomic<std::uint32_t> word_{0};  // finished groups, and kStopped
  std::atomic<std::uint32_t> sleepers_{0};
};

std::optional<std::size_t> factor_row_groups_in_parallel(double* l, std::size_t n,
                                                         SliceKernelTable::DotGroupF64 dots) {
  const std::size_t groups = (n + kRowGroup - 1) / kRowGroup;
  platform::ensure(groups < (std::size_t{1} << 31), "cholesky row groups fit the progress word");
  std::atomic<std::size_t> next{0};
  RowGroupProgress progress;
  std::atomic<std::size_t> failed_pivot{n};
  auto ready = [&](std::size_t source) { return progress.wait_for(static_cast<std::uint32_t>(source)); };
  auto task = [&](std::uint64_t) {
    // A task that ends by an exception (an interrupt) must not leave the
    // others waiting for the group it held.
    struct StopOnUnwind {
      RowGroupProgress& progress;
      int exceptions = std::uncaught_exceptions();
      ~StopOnUnwind() {
        if (std::uncaught_exceptions() > exceptions) progress.stop();
      }
    } stop_on_unwind{progress};
    for (std::size_t group; !progress.stopped() && (group = next.fetch_add(1, std::memory_order_relaxed)) < groups;) {
      platform::throw_if_interrupted();
      if (auto failed = factor_row_group(l, n, group * kRowGroup, dots, ready)) {
        failed_pivot.store(*failed, std::memory_order_relaxed);
        progress.stop();
        return;
      }
      if (progress.stopped()) return;
      progress.finish_next();
    }
  };
  for_each_index(std::min<std::uint64_t>(groups, std::max<std::uint64_t>(executor_worker_count(), 1)), task);
  // Only one group can fail: every later group waits for it to finish.
  const std::size_t failed = failed_pivot.load(std::memory_order_relaxed);
  if (failed < n) return failed;
  return std::nullopt;
}

}  // namespace

std::uint64_t cholesky_factor_parallel_order() { return 256; }

kavo::Expected<kavo::OwnedArray<double, 2>> cholesky_factor(const kavo::View<double, 2>& a,
                                                           std::uint64_t parallel_order) {
  auto order = square_order(a.layout);
  if (!order) return std::unexpected(std::move(order.error()));
  const std::size_t n = *order;

  kavo::OwnedArray<double, 2> factor = kavo::to_row_major_owned(a);
  double* l = factor.data();
  if (auto finite = require_finite({l, n * n}, "Cholesky"); !finite) return std::unexpected(std::move(finite.error()));

  // The tier's grouped dot (dot_group.h) is looked up once: a small factor
  // is mostly short dots.
  const SliceKernelTable::DotGroupF64 dots = active_slice_kernels().dot_group_f64;
  std::optional<std::size_t> failed;
  if (n >= parallel_order && executor_worker_count() > 1) {
    failed = factor_row_groups_in_parallel(l, n, dots);
  } else {
    // Pivots come in increasing order, so the first failing one is the one
    // reported.
    for (std::size_t first = 0; first < n && !failed; first += kRowGroup) {
      platform::throw_if_interrupted();
      failed = factor_row_group(l, n, first, dots, [](std::size_t) { return true; });
    }
  }
  if (failed) {
    return kavo::storage_error("Cholesky pivot " + std::to_string(*failed) +
                                   " is non-positive: matrix is not positive-definite",
                               kavo::FailureKind::non_positive_pivot);
  }
  platform::ensure(factor.layout() == kavo::Layout<2>{{n, n}, {static_cast<std::int64_t>(n), 1}, 0},
                   "square factor storage");
  return factor;
}

}  // namespace kavo_ops
