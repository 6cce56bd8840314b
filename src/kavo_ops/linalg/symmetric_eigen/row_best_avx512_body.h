#pragma once
// AVX-512 form of row_best, first_largest and rows_to_revisit, included by
// the tier A source (inside an anonymous namespace there). Eight lanes per
// register; row_best runs two registers of lanes side by side, so that each
// keeps its own running best and the compare-and-select chains of the two
// overlap. Each lane keeps its largest significant magnitude (insignificant
// ones count as 0) and the first position of it; lanes are then merged,
// ties to the lowest position, which is the scalar scan's choice.
// Every lane computes s_i·roots[j] and ε·max(·, floor) exactly as the
// scalar form does; no value is NaN and magnitudes carry no negative zero,
// so the maximum instruction equals the scalar maximum. row_best first
// looks only at the largest magnitude and scans lane by lane only when that
// one is not significant.

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kavo_ops/linalg/symmetric_eigen/row_best.h"
#include "kavo_ops/linalg/symmetric_eigen/row_best_avx2_body.h"

namespace kavo_ops {
namespace {

// Eight entries from j (the first `lanes` of them when a mask is given, the
// rest reading as 0): their magnitudes where significant, 0 elsewhere.
inline __m512d significant_magnitudes(const double* row, const double* roots, __m512d s_i, __m512d floor,
                                      std::size_t j, __mmask8 lanes = 0xFF) noexcept {
  const __m512d x = _mm512_abs_pd(_mm512_maskz_loadu_pd(lanes, row + j));
  const __m512d product = _mm512_mul_pd(s_i, _mm512_maskz_loadu_pd(lanes, roots + j));
  // product < floor ? floor : product
  const __m512d t = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(product, floor, _CMP_LT_OQ), product, floor);
  const __m512d threshold = _mm512_mul_pd(_mm512_set1_pd(0x1p-52), t);
  return _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(x, threshold, _CMP_GT_OQ), x);
}

struct LaneBests {
  __m512d largest;
  __m512i position;
};

inline void take_better(LaneBests& bests, __m512d candidate, __m512i position) noexcept {
  const __mmask8 better = _mm512_cmp_pd_mask(candidate, bests.largest, _CMP_GT_OQ);
  bests.largest = _mm512_mask_blend_pd(better, bests.largest, candidate);
  bests.position = _mm512_mask_blend_epi64(better, bests.position, position);
}

RowBest row_best_scan_avx512(const double* row, const double* roots, double s_i, double floor,
                             std::size_t count) noexcept {
  const __m512d vs = _mm512_set1_pd(s_i);
  const __m512d vfloor = _mm512_set1_pd(floor);
  const __m512i none = _mm512_set1_epi64(static_cast<long long>(count));
  LaneBests even{_mm512_setzero_pd(), none}, odd{_mm512_setzero_pd(), none};
  __m512i lane_position = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512i eight = _mm512_set1_epi64(8);
  std::size_t j = 0;
  for (; j + 16 <= count; j += 16) {
    take_better(even, significant_magnitudes(row, roots, vs, vfloor, j), lane_position);
    lane_position = _mm512_add_epi64(lane_position, eight);
    take_better(odd, significant_magnitudes(row, roots, vs, vfloor, j + 8), lane_position);
    lane_position = _mm512_add_epi64(lane_position, eight);
  }
  if (j + 8 <= count) {
    take_better(even, significant_magnitudes(row, roots, vs, vfloor, j), lane_position);
    lane_position = _mm512_add_epi64(lane_position, eight);
    j += 8;
  }
  if (j < count) {
    const auto tail = static_cast<__mmask8>((1u << (count - j)) - 1u);
    take_better(odd, significant_magnitudes(row, roots, vs, vfloor, j, tail), lane_position);
  }
  // Lane by lane the better of the two chains (ties to the lower position),
  // then the eight lanes the same way.
  const __mmask8 odd_better =
      _mm512_cmp_pd_mask(odd.largest, even.largest, _CMP_GT_OQ) |
      (_mm512_cmp_pd_mask(odd.largest, even.largest, _CMP_EQ_OQ) & _mm512_cmplt_epi64_mask(odd.position, even.position));
  alignas(64) double lane_best[8];
  alignas(64) std::int64_t lane_index[8];
  _mm512_store_pd(lane_best, _mm512_mask_blend_pd(odd_better, even.largest, odd.largest));
  _mm512_store_si512(lane_index, _mm512_mask_blend_epi64(odd_better, even.position, odd.position));
  RowBest best{0.0, count};
  for (int lane = 0; lane < 8; ++lane) {
    const auto index = static_cast<std::size_t>(lane_index[lane]);
    if (lane_best[lane] > best.magnitude ||
        (lane_best[lane] == best.magnitude && lane_best[lane] > 0.0 && index < best.index)) {
      best = {lane_best[lane], index};
    }
  }
  return best;
}

// Lanes of values[j..j+8) (the first `lanes` of them, the rest 0): their
// magnitudes when kMagnitudes, else the values themselves (then non-negative).
template <bool kMagnitudes>
inline __m512d lanes_at(const double* values, std::size_t j, __mmask8 lanes = 0xFF) noexcept {
  const __m512d v = _mm512_maskz_loadu_pd(lanes, values + j);
  return kMagnitudes ? _mm512_abs_pd(v) : v;
}

inline __mmask8 first_lanes(std::size_t left) noexcept {
  return static_cast<__mmask8>(left >= 8 ? 0xFFu : (1u << left) - 1u);
}

// The first position of the largest lane, in one pass without a branch on
// the data: each of two chains keeps per lane its largest and the first
// position of it (strictly larger replaces); the chains and then the lanes
// are merged, ties to the lower position. count when count is 0.
template <bool kMagnitudes>
std::size_t first_position_of_largest_avx512(const double* values, std::size_t count, double& largest) noexcept {
  __m512d even = _mm512_setzero_pd(), odd = even;
  const __m512d none = _mm512_set1_pd(static_cast<double>(count));
  __m512d even_at = none, odd_at = none;
  __m512d position = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  const __m512d eight = _mm512_set1_pd(8.0);
  const auto take = [](__m512d& running, __m512d& at, __m512d x, __m512d where) {
    const __mmask8 larger = _mm512_cmp_pd_mask(x, running, _CMP_GT_OQ);
    running = _mm512_mask_blend_pd(larger, running, x);
    at = _mm512_mask_blend_pd(larger, at, where);
  };
  std::size_t j = 0;
  for (; j + 16 <= count; j += 16) {
    take(even, even_at, lanes_at<kMagnitudes>(values, j), position);
    position = _mm512_add_pd(position, eight);
    take(odd, odd_at, lanes_at<kMagnitudes>(values, j + 8), position);
    position = _mm512_add_pd(position, eight);
  }
  if (j < count) {
    take(even, even_at, lanes_at<kMagnitudes>(values, j, first_lanes(count - j)), position);
    position = _mm512_add_pd(position, eight);
    j += 8;
  }
  if (j < count) take(odd, odd_at, lanes_at<kMagnitudes>(values, j, first_lanes(count - j)), position);
  // A lane that saw only zeros keeps position `none` (= count); callers tell
  // an all-zero input apart by its largest.
  const __mmask8 odd_better =
      _mm512_cmp_pd_mask(odd, even, _CMP_GT_OQ) |
      (_mm512_cmp_pd_mask(odd, even, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(odd_at, even_at, _CMP_LT_OQ));
  const __m512d best = _mm512_mask_blend_pd(odd_better, even, odd);
  const __m512d best_at = _mm512_mask_blend_pd(odd_better, even_at, odd_at);
  // Halves through memory: GCC 12's extract wrapper trips -Wmaybe-uninitialized.
  alignas(64) double lanes[8];
  _mm512_store_pd(lanes, best);
  __m256d half = _mm256_max_pd(_mm256_load_pd(lanes), _mm256_load_pd(lanes + 4));
  __m128d quarter = _mm_max_pd(_mm256_castpd256_pd128(half), _mm256_extractf128_pd(half, 1));
  largest = _mm_cvtsd_f64(_mm_max_sd(quarter, _mm_unpackhi_pd(quarter, quarter)));
  const __mmask8 at_largest = _mm512_cmp_pd_mask(best, _mm512_set1_pd(largest), _CMP_EQ_OQ);
  _mm512_store_pd(lanes, _mm512_mask_blend_pd(at_largest, none, best_at));
  half = _mm256_min_pd(_mm256_load_pd(lanes), _mm256_load_pd(lanes + 4));
  quarter = _mm_min_pd(_mm256_castpd256_pd128(half), _mm256_extractf128_pd(half, 1));
  return static_cast<std::size_t>(_mm_cvtsd_f64(_mm_min_sd(quarter, _mm_unpackhi_pd(quarter, quarter))));
}

// The first position of the largest |row[j]|; count when every entry is 0.
std::size_t first_largest_magnitude_avx512(const double* row, std::size_t count) noexcept {
  double best = 0.0;
  const std::size_t at = first_position_of_largest_avx512<true>(row, count, best);
  return best == 0.0 ? count : at;
}

// The largest magnitude first, as the AVX2 form (row_best_largest_first).
RowBest row_best_avx512(const double* row, const double* roots, double s_i, double floor, std::size_t count) noexcept {
  return row_best_largest_first<first_largest_magnitude_avx512, row_best_scan_avx512>(row, roots, s_i, floor, count);
}

std::size_t first_largest_avx512(const double* values, std::size_t count) noexcept {
  // All zero: every lane kept position `none`, and the first zero is at 0.
  double best = 0.0;
  const std::size_t at = first_position_of_largest_avx512<false>(values, count, best);
  return best == 0.0 ? 0 : at;
}

// Branch-free: a few rows in a hundred are listed, at unforeseeable places,
// so each register's listed rows are packed to the front of one register
// (compress) and stored as many lanes as there are.
std::size_t rows_to_revisit_avx512(const double* row_p, const double* row_q, const double* best,
                                  const std::uint64_t* column, std::uint64_t p, std::uint64_t q, double cut,
                                  std::uint64_t* rows) noexcept {
  const __m512d vcut = _mm512_set1_pd(cut);
  const __m512i vp = _mm512_set1_epi64(static_cast<long long>(p));
  const __m512i vq = _mm512_set1_epi64(static_cast<long long>(q));
  const __m512i eight = _mm512_set1_epi64(8);
  __m512i index = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  std::size_t listed = 0;
  for (std::uint64_t i = 0; i < q; i += 8) {
    const __mmask8 lanes = first_lanes(q - i);
    const __m512d b = _mm512_maskz_loadu_pd(lanes, best + i);
    const __m512d xp = _mm512_abs_pd(_mm512_maskz_loadu_pd(lanes, row_p + i));
    const __m512d xq = _mm512_abs_pd(_mm512_maskz_loadu_pd(lanes, row_q + i));
    const __m512i c = _mm512_maskz_loadu_epi64(lanes, column + i);
    const __mmask8 on_plane = _mm512_cmpeq_epi64_mask(c, vp) | _mm512_cmpeq_epi64_mask(c, vq);
    const __mmask8 grown_p = _mm512_cmp_pd_mask(xp, b, _CMP_GE_OQ) & _mm512_cmp_pd_mask(xp, vcut, _CMP_GT_OQ);
    const __mmask8 grown_q = _mm512_cmp_pd_mask(xq, b, _CMP_GE_OQ) & _mm512_cmp_pd_mask(xq, vcut, _CMP_GT_OQ);
    const auto hits = static_cast<__mmask8>((on_plane | grown_p | grown_q) & lanes);
    const auto count = static_cast<std::size_t>(std::popcount(static_cast<unsigned>(hits)));
    _mm512_mask_storeu_epi64(rows + listed, first_lanes(count), _mm512_maskz_compress_epi64(hits, index));
    listed += count;
    index = _mm512_add_epi64(index, eight);
  }
  return listed;
}

}  // namespace
}  // namespace kavo_ops
