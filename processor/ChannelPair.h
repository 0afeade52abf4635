#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
 #define KALUSTRA_CHANNEL_PAIR_SSE2 1
#else
 #define KALUSTRA_CHANNEL_PAIR_SSE2 0
#endif

/** Two audio channels side by side.

    The section chain shares every per-sample value between the channels, so it runs both channels
    through one stream of instructions: lane 0 is channel 0, lane 1 is channel 1. Every operation is
    the plain single-precision operation applied to each lane, with the rounding of the scalar
    operation, so a section written once for `float` and for `ChannelPair` gives the same bits in
    both. The scalar overloads of maxOf, minOf and absOf below are written to match the SIMD
    instructions exactly, NaN and signed zeros included.
*/
#if defined (__GNUC__) || defined (__clang__)
 #define CORLA_ALWAYS_INLINE inline __attribute__ ((always_inline))
#elif defined (_MSC_VER)
 #define CORLA_ALWAYS_INLINE __forceinline
#else
 #define CORLA_ALWAYS_INLINE inline
#endif

namespace corla
{

//==============================================================================
// Scalar forms of the lane operations.

/** a > b ? a : b, the exact rule of the SIMD maximum (the second operand wins ties and NaN). */
inline float maxOf (float a, float b) noexcept   { return a > b ? a : b; }
/** a < b ? a : b, the exact rule of the SIMD minimum. */
inline float minOf (float a, float b) noexcept   { return a < b ? a : b; }
inline float absOf (float a) noexcept            { return std::fabs (a); }
inline double maxOf (double a, double b) noexcept { return a > b ? a : b; }
inline double minOf (double a, double b) noexcept { return a < b ? a : b; }
inline double absOf (double a) noexcept          { return std::fabs (a); }

/** Limits v to 0..1; NaN gives 0. */
template <typename T>
inline T clamp01 (T v) noexcept { return minOf (maxOf (v, T (0.0f)), T (1.0f)); }

//==============================================================================
// Scalar forms of the kernel helpers.

inline double widen (float a) noexcept   { return (double) a; }
inline float narrow (double a) noexcept  { return (float) a; }

/** 2^k for a double that holds 0x1.8p52 + k (k a small non-negative integer in the low bits). */
inline double powerOfTwoFromShifted (double shifted) noexcept
{
    std::uint64_t bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    bits = (bits << 52) + (std::uint64_t (1023) << 52);
    double result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

inline float withSignOf (float magnitude, float sign) noexcept { return std::copysign (magnitude, sign); }

//==============================================================================
#if KALUSTRA_CHANNEL_PAIR_SSE2

struct ChannelPair
{
    __m128 v; // lanes 0 and 1 carry the channels; lanes 2 and 3 are zero or don't-care

    ChannelPair() noexcept : v (_mm_setzero_ps()) {}
    explicit ChannelPair (float both) noexcept : v (_mm_set1_ps (both)) {}
    explicit ChannelPair (__m128 lanes) noexcept : v (lanes) {}

    static ChannelPair of (float channel0, float channel1) noexcept
    {
        return ChannelPair (_mm_unpacklo_ps (_mm_set_ss (channel0), _mm_set_ss (channel1)));
    }

    static ChannelPair load (const float* channel0, const float* channel1) noexcept
    {
        return ChannelPair (_mm_unpacklo_ps (_mm_load_ss (channel0), _mm_load_ss (channel1)));
    }

    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
    float operator[] (int lane) const noexcept { return lane == 0 ? lane0() : lane1(); }

    void store (float* channel0, float* channel1) const noexcept
    {
        _mm_store_ss (channel0, v);
        _mm_store_ss (channel1, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    void store (float* channel0) const noexcept { _mm_store_ss (channel0, v); }
};

inline ChannelPair operator+ (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_add_ps (a.v, b.v)); }
inline ChannelPair operator- (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_sub_ps (a.v, b.v)); }
inline ChannelPair operator* (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_mul_ps (a.v, b.v)); }
inline ChannelPair operator/ (ChannelPair a, ChannelPair b) noexcept { return ChannelPair (_mm_div_ps (a.v, b.v)); }
inline ChannelPair maxOf (ChannelPair a, ChannelPair b) noexcept     { return ChannelPair (_mm_max_ps (a.v, b.v)); }
inline ChannelPair minOf (ChannelPair a, ChannelPair b) noexcept     { return ChannelPair (_mm_min_ps (a.v, b.v)); }
inline ChannelPair absOf (ChannelPair a) noexcept                    { return ChannelPair (_mm_andnot_ps (_mm_set1_ps (-0.0f), a.v)); }

/** Lanes 0 and 1 of a pair of floats widened to double, for the transcendental kernels. */
struct DoublePair
{
    __m128d v;

    DoublePair() noexcept : v (_mm_setzero_pd()) {}
    explicit DoublePair (double both) noexcept : v (_mm_set1_pd (both)) {}
    explicit DoublePair (__m128d lanes) noexcept : v (lanes) {}
};

inline DoublePair operator+ (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_add_pd (a.v, b.v)); }
inline DoublePair operator- (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_sub_pd (a.v, b.v)); }
inline DoublePair operator* (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_mul_pd (a.v, b.v)); }
inline DoublePair operator/ (DoublePair a, DoublePair b) noexcept { return DoublePair (_mm_div_pd (a.v, b.v)); }
inline DoublePair maxOf (DoublePair a, DoublePair b) noexcept     { return DoublePair (_mm_max_pd (a.v, b.v)); }
inline DoublePair minOf (DoublePair a, DoublePair b) noexcept     { return DoublePair (_mm_min_pd (a.v, b.v)); }
inline DoublePair absOf (DoublePair a) noexcept                   { return DoublePair (_mm_andnot_pd (_mm_set1_pd (-0.0), a.v)); }

inline DoublePair widen (ChannelPair a) noexcept    { return DoublePair (_mm_cvtps_pd (a.v)); }
inline ChannelPair narrow (DoublePair a) noexcept   { return ChannelPair (_mm_cvtpd_ps (a.v)); }

/** 2^k for a double that holds 0x1.8p52 + k (k a small non-negative integer in the low bits). */
inline DoublePair powerOfTwoFromShifted (DoublePair shifted) noexcept
{
    const auto exponent = _mm_slli_epi64 (_mm_castpd_si128 (shifted.v), 52);
    return DoublePair (_mm_castsi128_pd (_mm_add_epi64 (exponent, _mm_set1_epi64x (std::int64_t (1023) << 52))));
}

/** Two samples of both channels in the four lanes of one register (a's in lanes 0, 1, b's in 2, 3),
    for laws without state, which then run on two samples at once. */
inline ChannelPair joinPairs (ChannelPair a, ChannelPair b) noexcept  { return ChannelPair (_mm_movelh_ps (a.v, b.v)); }
inline ChannelPair upperPair (ChannelPair joined) noexcept             { return ChannelPair (_mm_movehl_ps (joined.v, joined.v)); }

/** The magnitude of `magnitude` with the sign of `sign`, per lane. */
inline ChannelPair withSignOf (ChannelPair magnitude, ChannelPair sign) noexcept
{
    const auto signBit = _mm_set1_ps (-0.0f);
    return ChannelPair (_mm_or_ps (_mm_andnot_ps (signBit, magnitude.v), _mm_and_ps (signBit, sign.v)));
}

#else

struct ChannelPair
{
    float v[2];

    ChannelPair() noexcept : v { 0.0f, 0.0f } {}
    explicit ChannelPair (float both) noexcept : v { both, both } {}

    static ChannelPair of (float channel0, float channel1) noexcept { ChannelPair p; p.v[0] = channel0; p.v[1] = channel1; return p; }
    static ChannelPair load (const float* channel0, const float* channel1) noexcept { return of (*channel0, *channel1); }

    float lane0() const noexcept { return v[0]; }
    float lane1() const noexcept { return v[1]; }
    float operator[] (int lane) const noexcept { return v[lane]; }

    void store (float* channel0, float* channel1) const noexcept { *channel0 = v[0]; *channel1 = v[1]; }
    void store (float* channel0) const noexcept { *channel0 = v[0]; }
};

#define KALUSTRA_PAIR_OP(Type, name, expression) \
    inline Type name (Type a, Type b) noexcept { Type r; for (int i = 0; i < 2; ++i) { const auto x = a.v[i], y = b.v[i]; r.v[i] = (expression); } return r; }

KALUSTRA_PAIR_OP (ChannelPair, operator+, x + y)
KALUSTRA_PAIR_OP (ChannelPair, operator-, x - y)
KALUSTRA_PAIR_OP (ChannelPair, operator*, x * y)
KALUSTRA_PAIR_OP (ChannelPair, operator/, x / y)
KALUSTRA_PAIR_OP (ChannelPair, maxOf, maxOf (x, y))
KALUSTRA_PAIR_OP (ChannelPair, minOf, minOf (x, y))
inline ChannelPair absOf (ChannelPair a) noexcept { return ChannelPair::of (absOf (a.v[0]), absOf (a.v[1])); }

struct DoublePair
{
    double v[2];

    DoublePair() noexcept : v { 0.0, 0.0 } {}
    explicit DoublePair (double both) noexcept : v { both, both } {}
};

KALUSTRA_PAIR_OP (DoublePair, operator+, x + y)
KALUSTRA_PAIR_OP (DoublePair, operator-, x - y)
KALUSTRA_PAIR_OP (DoublePair, operator*, x * y)
KALUSTRA_PAIR_OP (DoublePair, operator/, x / y)
KALUSTRA_PAIR_OP (DoublePair, maxOf, maxOf (x, y))
KALUSTRA_PAIR_OP (DoublePair, minOf, minOf (x, y))
inline DoublePair absOf (DoublePair a) noexcept { DoublePair r; r.v[0] = absOf (a.v[0]); r.v[1] = absOf (a.v[1]); return r; }

#undef KALUSTRA_PAIR_OP

inline DoublePair widen (ChannelPair a) noexcept  { DoublePair r; r.v[0] = a.v[0]; r.v[1] = a.v[1]; return r; }
inline ChannelPair narrow (DoublePair a) noexcept { return ChannelPair::of ((float) a.v[0], (float) a.v[1]); }

inline DoublePair powerOfTwoFromShifted (DoublePair shifted) noexcept
{
    DoublePair r;
    r.v[0] = powerOfTwoFromShifted (shifted.v[0]);
    r.v[1] = powerOfTwoFromShifted (shifted.v[1]);
    return r;
}

inline ChannelPair withSignOf (ChannelPair magnitude, ChannelPair sign) noexcept
{
    return ChannelPair::of (std::copysign (magnitude.v[0], sign.v[0]), std::copysign (magnitude.v[1], sign.v[1]));
}

#endif

//==============================================================================
// A float or double constant meets a pair: the constant goes to both lanes.

inline ChannelPair operator+ (float a, ChannelPair b) noexcept { return ChannelPair (a) + b; }
inline ChannelPair operator- (float a, ChannelPair b) noexcept { return ChannelPair (a) - b; }
inline ChannelPair operator* (float a, ChannelPair b) noexcept { return ChannelPair (a) * b; }
inline ChannelPair operator/ (float a, ChannelPair b) noexcept { return ChannelPair (a) / b; }
inline ChannelPair operator+ (ChannelPair a, float b) noexcept { return a + ChannelPair (b); }
inline ChannelPair operator- (ChannelPair a, float b) noexcept { return a - ChannelPair (b); }
inline ChannelPair operator* (ChannelPair a, float b) noexcept { return a * ChannelPair (b); }
inline ChannelPair operator/ (ChannelPair a, float b) noexcept { return a / ChannelPair (b); }

inline DoublePair operator+ (double a, DoublePair b) noexcept { return DoublePair (a) + b; }
inline DoublePair operator- (double a, DoublePair b) noexcept { return DoublePair (a) - b; }
inline DoublePair operator* (double a, DoublePair b) noexcept { return DoublePair (a) * b; }
inline DoublePair operator+ (DoublePair a, double b) noexcept { return a + DoublePair (b); }
inline DoublePair operator- (DoublePair a, double b) noexcept { return a - DoublePair (b); }
inline DoublePair operator* (DoublePair a, double b) noexcept { return a * DoublePair (b); }

} // namespace corla
