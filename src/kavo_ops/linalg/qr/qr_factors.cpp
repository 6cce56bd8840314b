/*
 * Factors A into Q and R: it decomposes A, forms Q, then moves the decomposition into qr_form_r.
 */
#include "kavo_ops/linalg/qr/qr.h"

namespace kavo_ops {

kavo::Expected<QrFactors> qr_factors(const kavo::View<double, 2>& a, QrPanelPolicy policy) {
  auto qr = qr_decompose(a, policy);
  if (!qr) return std::unexpected(std::move(qr.error()));
  kavo::OwnedArray<double, 2> q = qr_form_q(*qr);
  return QrFactors{std::move(q), qr_form_r(std::move(*qr))};
}

}  // namespace kavo_ops
