// WebAssembly's binary64 lanes for Highway's WebAssembly target where its own header has
// none (Highway 1.0), the operations the lane block uses on them: each one instruction of
// WebAssembly's 128-bit SIMD (or a multiply and an add), an IEEE binary64 operation rounded
// to nearest-even, subnormals kept. Included after Highway's wasm_128-inl.h, in its
// namespace (see highway_binary64/), so that Highway's generic operations (masks, loads and
// stores, bit casts, Lt through operator>) find these as they find its own.
#if HWY_TARGET == HWY_WASM && !HWY_HAVE_FLOAT64

#include <wasm_simd128.h>

#include <cstddef>

// For the web build's configure check: the lanes are there.
#define APFEL_WASM_BINARY64_LANES 1

HWY_BEFORE_NAMESPACE();
namespace hwy::HWY_NAMESPACE {

template <size_t N, HWY_IF_LE128(double, N)>
HWY_API Vec128<double, N> Set(Simd<double, N, 0> /* tag */, const double t) {
  return Vec128<double, N>{wasm_f64x2_splat(t)};
}

template <size_t N>
HWY_API Vec128<double, N> operator+(const Vec128<double, N> a, const Vec128<double, N> b) {
  return Vec128<double, N>{wasm_f64x2_add(a.raw, b.raw)};
}

template <size_t N>
HWY_API Vec128<double, N> operator-(const Vec128<double, N> a, const Vec128<double, N> b) {
  return Vec128<double, N>{wasm_f64x2_sub(a.raw, b.raw)};
}

template <size_t N>
HWY_API Vec128<double, N> operator*(const Vec128<double, N> a, const Vec128<double, N> b) {
  return Vec128<double, N>{wasm_f64x2_mul(a.raw, b.raw)};
}

// WebAssembly has no fused multiply-add: the product is rounded, then the sum, as Highway's
// binary32 lanes of this target do it. (The lane block takes these for exact products only,
// which a fused form would not round either.)
template <size_t N>
HWY_API Vec128<double, N> MulAdd(const Vec128<double, N> mul, const Vec128<double, N> x,
                                 const Vec128<double, N> add) {
  return mul * x + add;
}

template <size_t N>
HWY_API Vec128<double, N> MulSub(const Vec128<double, N> mul, const Vec128<double, N> x,
                                 const Vec128<double, N> sub) {
  return mul * x - sub;
}

// The sign bit cleared.
template <size_t N>
HWY_API Vec128<double, N> Abs(const Vec128<double, N> v) {
  return Vec128<double, N>{wasm_f64x2_abs(v.raw)};
}

// a < b ? a : b, lane by lane (pmin takes its arguments the other way round), as on the
// other targets: Min(NaN, x) is x, Min(-0, +0) is +0.
template <size_t N>
HWY_API Vec128<double, N> Min(const Vec128<double, N> a, const Vec128<double, N> b) {
  return Vec128<double, N>{wasm_f64x2_pmin(b.raw, a.raw)};
}

template <size_t N>
HWY_API Mask128<double, N> operator==(const Vec128<double, N> a, const Vec128<double, N> b) {
  return Mask128<double, N>{wasm_f64x2_eq(a.raw, b.raw)};
}

// Highway's operator< is operator> with its arguments swapped.
template <size_t N>
HWY_API Mask128<double, N> operator>(const Vec128<double, N> a, const Vec128<double, N> b) {
  return Mask128<double, N>{wasm_f64x2_gt(a.raw, b.raw)};
}

// binary32 to binary64, exact.
template <size_t N, HWY_IF_LE128(double, N)>
HWY_API Vec128<double, N> PromoteTo(Simd<double, N, 0> /* tag */, const Vec128<float, N> v) {
  return Vec128<double, N>{wasm_f64x2_promote_low_f32x4(v.raw)};
}

// binary64 to binary32, rounded once to nearest-even. Where the upper two lanes of the
// result go unused, the compiler (clang 14) would turn the one instruction into two scalar
// conversions and a rebuilt vector; an empty asm statement that may read every lane keeps
// the instruction whole.
template <size_t N, HWY_IF_LE128(double, N)>
HWY_API Vec128<float, N> DemoteTo(Simd<float, N, 0> /* tag */, const Vec128<double, N> v) {
  v128_t demoted = wasm_f32x4_demote_f64x2_zero(v.raw);
  __asm__("" : "+r"(demoted));
  return Vec128<float, N>{demoted};
}

}  // namespace hwy::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // HWY_TARGET == HWY_WASM && !HWY_HAVE_FLOAT64
