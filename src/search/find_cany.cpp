/*
 * find_cany.cpp - search for any unit of a set: qorsFindCAny_8u,
 * qorsFindCAny_16u, qorsFindRevCAny_8u, qorsFindRevCAny_16u, and their
 * kernels with scalar twins.
 *
 * A set of one unit goes to the single-unit search; a byte set of up to 16
 * units on a source of 16 to 64 bytes is tested straight from one register
 * holding the set (findAnyShort); any other is prepared once as a unit set
 * (unit_set.h), which picks its membership test from the set and the source
 * length and scans the source in blocks of the build's vector width.
 */
#include "search/find_c.h"
#include "search/find_unit.h"
#include "search/unit_set.h"
#include "core/internal.h"

#include <cstdint>

// ---- Scalar twins: each position in order, each set unit in order -------

namespace {

using qorunit::loadUnit;

template <typename T>
inline bool inSet(T u, const T* set, Qor32s setLen)
{
    for (Qor32s j = 0; j < setLen; ++j) {
        if (u == loadUnit(set + j)) return true;
    }
    return false;
}

template <bool Forward, typename T>
Qor32s findAnyScalar(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    if (Forward) {
        for (Qor32s i = 0; i < len; ++i) {
            if (inSet(loadUnit(src + i), set, setLen)) return i;
        }
    } else {
        for (Qor32s i = len - 1; i >= 0; --i) {
            if (inSet(loadUnit(src + i), set, setLen)) return i;
        }
    }
    return -1;
}

// ---- Short byte subjects: no table to prepare -----------------------------

// Subjects of 16 to 64 bytes and sets of 2 to 16 bytes. The subject is
// loaded once, as four 16-byte blocks at 0, 16, 32 and len - 16 (clamped so
// that each lies inside it; blocks that overlap give the same answer for
// the same byte), and each block is tested against the set in a register:
// in the AVX2 build by the string-compare instruction, else by one
// broadcast compare per set unit (K of them: the set register holds every
// unit within its first K lanes).
constexpr Qor32s kShortAnyMax = 64;

using B16 = qorsimd::Simd<16>;

template <int K>
inline void broadcastHits(__m128i& a0, __m128i& a1, __m128i& a2, __m128i& a3, __m128i u)
{
    const __m128i x0 = a0, x1 = a1, x2 = a2, x3 = a3;
    a0 = a1 = a2 = a3 = _mm_setzero_si128();
    for (int j = 0; j < K; ++j) {
        const __m128i v = _mm_shuffle_epi8(u, _mm_set1_epi8(static_cast<char>(j)));
        a0 = _mm_or_si128(a0, _mm_cmpeq_epi8(x0, v));
        a1 = _mm_or_si128(a1, _mm_cmpeq_epi8(x1, v));
        a2 = _mm_or_si128(a2, _mm_cmpeq_epi8(x2, v));
        a3 = _mm_or_si128(a3, _mm_cmpeq_epi8(x3, v));
    }
}

#if defined(__SSE4_2__)
constexpr int kEqualAnyMode = _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | _SIDD_BIT_MASK;

// The members among the 16 bytes of x, for a set register u without a zero
// byte: the implicit-length form, except for a block holding a zero byte,
// whose bytes after it that form does not test.
inline Qor32u equalAnyNoZero(__m128i u, __m128i x)
{
    if (__builtin_expect(_mm_cmpistrz(u, x, kEqualAnyMode), 0))
        return static_cast<Qor32u>(_mm_cvtsi128_si32(_mm_cmpestrm(u, 16, x, 16, kEqualAnyMode)));
    return static_cast<Qor32u>(_mm_cvtsi128_si32(_mm_cmpistrm(u, x, kEqualAnyMode)));
}
inline Qor32u equalAny(__m128i u, __m128i x)
{
    return static_cast<Qor32u>(_mm_cvtsi128_si32(_mm_cmpestrm(u, 16, x, 16, kEqualAnyMode)));
}
#endif

template <bool Forward>
Qor32s findAnyShort(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    const Qor32s last = len - 16, at1 = last < 16 ? last : 16, at2 = last < 32 ? last : 32;
    const __m128i x0 = B16::loadu(src), x1 = B16::loadu(src + at1), x2 = B16::loadu(src + at2), x3 = B16::loadu(src + last);
    const __m128i u = qorset::setRegister(set, setLen);
    Qor32u m0, m1, m2, m3;
#if defined(__SSE4_2__)
    if (B16::mask(B16::eq8(u, B16::zero())) == 0) {
        // The index form of the instruction costs less than the mask form:
        // the blocks in order, while none holds a zero byte.
        constexpr int kIndexMode = _SIDD_UBYTE_OPS | _SIDD_CMP_EQUAL_ANY | (Forward ? _SIDD_LEAST_SIGNIFICANT : _SIDD_MOST_SIGNIFICANT);
        const __m128i xs[4] = {Forward ? x0 : x3, Forward ? x1 : x2, Forward ? x2 : x1, Forward ? x3 : x0};
        const Qor32s ats[4] = {Forward ? 0 : last, Forward ? at1 : at2, Forward ? at2 : at1, Forward ? last : 0};
        int k = 0;
        for (; k < 4; ++k) {
            if (_mm_cmpistrz(u, xs[k], kIndexMode)) break;
            if (_mm_cmpistrc(u, xs[k], kIndexMode)) return ats[k] + _mm_cmpistri(u, xs[k], kIndexMode);
        }
        if (k == 4) return -1;
        m0 = equalAnyNoZero(u, x0);
        m1 = equalAnyNoZero(u, x1);
        m2 = equalAnyNoZero(u, x2);
        m3 = equalAnyNoZero(u, x3);
    } else {
        m0 = equalAny(u, x0);
        m1 = equalAny(u, x1);
        m2 = equalAny(u, x2);
        m3 = equalAny(u, x3);
    }
#else
    __m128i a0 = x0, a1 = x1, a2 = x2, a3 = x3;
    if (setLen <= 4) broadcastHits<4>(a0, a1, a2, a3, u);
    else if (setLen <= 8) broadcastHits<8>(a0, a1, a2, a3, u);
    else broadcastHits<16>(a0, a1, a2, a3, u);
    m0 = B16::mask(a0);
    m1 = B16::mask(a1);
    m2 = B16::mask(a2);
    m3 = B16::mask(a3);
#endif
    const uint64_t all = static_cast<uint64_t>(m0 & 0xFFFFu) | static_cast<uint64_t>(m1 & 0xFFFFu) << at1 |
                         static_cast<uint64_t>(m2 & 0xFFFFu) << at2 | static_cast<uint64_t>(m3 & 0xFFFFu) << last;
    if (all == 0) return -1;
    return Forward ? qorsimd::lowestBit64(all) : qorsimd::highestBit64(all);
}

// The prepared set, out of line: its frame (the set's tables, aligned to
// the vector width) is then built only for the subjects that need it.
template <bool Forward, typename T>
__attribute__((noinline)) Qor32s findAnyPrepared(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    const qorset::UnitSet<T> s(set, setLen, len);
    return Forward ? s.firstIn(src, len) : s.lastIn(src, len);
}

template <bool Forward, typename T>
Qor32s findAny(const T* src, Qor32s len, const T* set, Qor32s setLen)
{
    if (setLen == 0 || len == 0) return -1;
    if (setLen == 1) return ownfindunit::find<Forward, T, qorsimd::kSimdWidth>(src, len, loadUnit(set));
    if constexpr (sizeof(T) == 1) {
        if (len >= 16 && len <= kShortAnyMax && setLen <= 16) return findAnyShort<Forward>(src, len, set, setLen);
    }
    return findAnyPrepared<Forward>(src, len, set, setLen);
}

} // namespace

Qor32s ownFindCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAnyScalar<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_8u_scalar(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAnyScalar<false>(src, len, set, setLen);
}
Qor32s ownFindCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAnyScalar<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_16u_scalar(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAnyScalar<false>(src, len, set, setLen);
}

Qor32s ownFindCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAny<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_8u_ssse3(const Qor8u* src, Qor32s len, const Qor8u* set, Qor32s setLen)
{
    return findAny<false>(src, len, set, setLen);
}
Qor32s ownFindCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny<true>(src, len, set, setLen);
}
Qor32s ownFindRevCAny_16u_ssse3(const Qor16u* src, Qor32s len, const Qor16u* set, Qor32s setLen)
{
    return findAny<false>(src, len, set, setLen);
}

// ---- Exported entry points ----------------------------------------------

namespace {

template <typename T, Qor32s (*Kernel)(const T*, Qor32s, const T*, Qor32s)>
QorStatus checkedAny(const T* src, Qor32s len, const T* set, Qor32s setLen, Qor32s* pIndex)
{
    if (src == nullptr || set == nullptr || pIndex == nullptr) return qorStsNullPtr;
    if (len < 0 || setLen < 0) return qorStsLength;
    *pIndex = Kernel(src, len, set, setLen);
    return qorStsOk;
}

} // namespace

QORCH_FUNC(QorStatus) qorsFindCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor8u, ownFindCAny_8u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor16u, ownFindCAny_16u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_8u(const Qor8u* src, Qor32s len, const Qor8u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor8u, ownFindRevCAny_8u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}

QORCH_FUNC(QorStatus) qorsFindRevCAny_16u(const Qor16u* src, Qor32s len, const Qor16u* pAnyOf, Qor32s lenAnyOf, Qor32s* pIndex)
{
    return checkedAny<Qor16u, ownFindRevCAny_16u_ssse3>(src, len, pAnyOf, lenAnyOf, pIndex);
}
