#include <algorithm>

#include "kavo_ops/linalg/qr/qr.h"

namespace kavo_ops {

kavo::OwnedArray<double, 2> qr_form_r(QrDecomposition&& qr) {
  // R is the packed factor with the reflectors below its diagonal cleared:
  // no second m x n block to fault in and copy.
  kavo::OwnedArray<double, 2> r = std::move(qr.packed);
  double* values = r.data();
  for (std::uint64_t l = 1; l < qr.m; ++l) std::fill(values + l * qr.n, values + l * qr.n + std::min(l, qr.n), 0.0);
  return r;
}

}  // namespace kavo_ops
