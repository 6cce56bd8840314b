#include "kavo_ops/linalg/symmetric_eigen/jacobi_rotation.h"

#include <cmath>

#include "kavo_ops/linalg/symmetric_eigen/rotate_pair.h"

namespace kavo_ops {

JacobiAngle jacobi_angle(double a_pp, double a_qq, double a_pq) noexcept {
  const double theta = 0.5 * std::atan2(2.0 * a_pq, a_qq - a_pp);
  return {std::cos(theta), std::sin(theta)};
}

void jacobi_rotate(double* a, double* vt, std::uint64_t n, std::uint64_t p, std::uint64_t q,
                   JacobiAngle angle) noexcept {
  const double c = angle.c;
  const double s = angle.s;
  double* row_p = a + p * n;
  double* row_q = a + q * n;
  const double a_pp = row_p[p];
  const double a_qq = row_q[q];
  const double a_pq = row_p[q];
  // One pass per stretch of m, each entry read once from where the upper
  // triangle keeps it and written to both places that must hold it after:
  // rows p and q whole, columns p and q above the diagonal. Each strided
  // line is written right after it is read, while it is still close.
  // m < p: a_mp and a_mq both sit in columns above the diagonal.
  for (std::uint64_t m = 0; m < p; ++m) {
    double* row_m = a + m * n;
    const double x = row_m[p];
    const double y = row_m[q];
    const double x_new = c * x - s * y;
    const double y_new = c * y + s * x;
    row_m[p] = row_p[m] = x_new;
    row_m[q] = row_q[m] = y_new;
  }
  // p < m < q: a_mp is in row p, a_mq in column q above the diagonal.
  for (std::uint64_t m = p + 1; m < q; ++m) {
    const double x = row_p[m];
    const double y = a[m * n + q];
    row_p[m] = c * x - s * y;
    a[m * n + q] = row_q[m] = c * y + s * x;
  }
  // m > q: both in rows p and q, contiguous.
  rotate_pair(row_p + q + 1, row_q + q + 1, n - q - 1, c, s);
  row_p[p] = c * c * a_pp + s * s * a_qq - 2.0 * c * s * a_pq;
  row_q[q] = s * s * a_pp + c * c * a_qq + 2.0 * c * s * a_pq;
  row_p[q] = 0.0;
  row_q[p] = 0.0;
  rotate_pair(vt + p * n, vt + q * n, n, c, s);
}

void mirror_upper_triangle(double* a, std::uint64_t n) noexcept {
  for (std::uint64_t i = 0; i < n; ++i) {
    for (std::uint64_t j = i + 1; j < n; ++j) a[j * n + i] = a[i * n + j];
  }
}

}  // namespace kavo_ops
