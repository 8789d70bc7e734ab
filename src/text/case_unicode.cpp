/*
 * case_unicode.cpp - case mapping of 16-bit units through ownCaseTable:
 * qorsLowercase_16u, qorsUppercase_16u and their in-place _I forms.
 *
 * Each unit u becomes u + delta (lowercase, record bit 21) or u - delta
 * (uppercase, bit 20), or stays u; nothing depends on neighbouring units.
 *
 * The scalar twin is the plain loop of three table reads per unit. The
 * vector kernel looks at 8 units at a time and computes, without the table,
 * the mapping of the units whose mapping is plain arithmetic: ASCII letters,
 * Latin-1 letters (U+00C0..U+00DE <-> U+00E0..U+00FE, without U+00D7/U+00F7),
 * the basic Cyrillic alphabet (U+0410..U+042F <-> U+0430..U+044F), the basic
 * Greek alphabet with its tonos letters (U+0386..U+03CE, when the block holds
 * any), and every unit that has no mapping at all. A block that holds any
 * other unit that the table may map (U+0100..U+05FF outside those two,
 * Georgian, Latin Extended Additional and Greek Extended, the Roman
 * numerals, the circled letters, the fullwidth letters, and for uppercase
 * U+00FF) is done through the table unit by unit. The test of every unit
 * 0..0xFFFF against the mapping list keeps these ranges honest.
 */
#include "core/internal.h"
#include "text/case_table.h"
#include "text/case_unicode.h"
#include "core/unaligned.h"
#include "core/splat.h"

#include <emmintrin.h>

#include <cstdint>

namespace {

using qorsplat::k16;

/* Lanes whose unit lies in [Lo, Hi]. */
template <int Lo, int Hi>
inline __m128i inRange(__m128i x)
{
    const __m128i t = _mm_add_epi16(x, k16<static_cast<Qor16u>(0x8000 - Lo)>());
    return _mm_cmplt_epi16(t, k16<static_cast<Qor16u>(0x8000 + (Hi - Lo + 1))>());
}

template <int V>
inline __m128i highIs(__m128i h) { return _mm_cmpeq_epi16(h, k16<V>()); }

template <int V>
inline __m128i unitIs(__m128i x) { return _mm_cmpeq_epi16(x, k16<V>()); }

/* D in the lanes of m that are set. */
template <int D>
inline __m128i by(__m128i m) { return _mm_and_si128(m, k16<D>()); }

/* Lanes that need the table: mapped units outside the arithmetic ranges. */
template <bool Lower>
inline __m128i needsTable(__m128i x)
{
    const __m128i h = _mm_srli_epi16(x, 8);
    const __m128i arithmetic = _mm_or_si128(inRange<0x410, 0x44F>(x), inRange<0x386, 0x3CE>(x));
    __m128i m = _mm_andnot_si128(arithmetic, inRange<0x100, 0x5FF>(x));
    m = _mm_or_si128(m, highIs<0x1F>(_mm_or_si128(h, k16<1>()))); // U+1E00..U+1FFF
    m = _mm_or_si128(m, _mm_or_si128(highIs<0x21>(h), highIs<0x24>(h)));
    m = _mm_or_si128(m, highIs<0xFF>(h));
    if (Lower) {
        m = _mm_or_si128(m, highIs<0x10>(h));
    } else {
        m = _mm_or_si128(m, unitIs<0xFF>(x));
    }
    return m;
}

/* The arithmetic mappings, exact for every lane that needsTable leaves out. */
template <bool Lower>
inline __m128i mapArithmetic(__m128i x)
{
    __m128i in;
    if (Lower) {
        in = _mm_or_si128(inRange<0x41, 0x5A>(x), inRange<0x410, 0x42F>(x));
        in = _mm_or_si128(in, _mm_andnot_si128(unitIs<0xD7>(x), inRange<0xC0, 0xDE>(x)));
        return _mm_add_epi16(x, _mm_and_si128(in, k16<0x20>()));
    }
    in = _mm_or_si128(inRange<0x61, 0x7A>(x), inRange<0x430, 0x44F>(x));
    in = _mm_or_si128(in, _mm_andnot_si128(unitIs<0xF7>(x), inRange<0xE0, 0xFE>(x)));
    return _mm_sub_epi16(x, _mm_and_si128(in, k16<0x20>()));
}

/* The basic Greek alphabet with its tonos letters, U+0386..U+03CE, added to
 * the result y of mapArithmetic (which leaves those lanes unchanged). */
template <bool Lower>
inline __m128i mapGreek(__m128i x, __m128i y)
{
    __m128i d;
    if (Lower) {
        d = by<32>(_mm_or_si128(inRange<0x391, 0x3A1>(x), inRange<0x3A3, 0x3AB>(x)));
        d = _mm_or_si128(d, _mm_or_si128(by<38>(unitIs<0x386>(x)), by<37>(inRange<0x388, 0x38A>(x))));
        d = _mm_or_si128(d, _mm_or_si128(by<64>(unitIs<0x38C>(x)), by<63>(inRange<0x38E, 0x38F>(x))));
        return _mm_add_epi16(y, d);
    }
    d = by<32>(_mm_or_si128(inRange<0x3B1, 0x3C1>(x), inRange<0x3C3, 0x3CB>(x)));
    d = _mm_or_si128(d, _mm_or_si128(by<38>(unitIs<0x3AC>(x)), by<37>(inRange<0x3AD, 0x3AF>(x))));
    d = _mm_or_si128(d, _mm_or_si128(by<64>(unitIs<0x3CC>(x)), by<63>(inRange<0x3CD, 0x3CE>(x))));
    return _mm_sub_epi16(y, d);
}

/* ASCII only: letters move by 0x20. */
template <bool Lower>
inline __m128i mapAscii(__m128i x)
{
    const __m128i in = Lower ? inRange<0x41, 0x5A>(x) : inRange<0x61, 0x7A>(x);
    const __m128i d = _mm_and_si128(in, k16<0x20>());
    return Lower ? _mm_add_epi16(x, d) : _mm_sub_epi16(x, d);
}

template <bool Lower>
inline Qor32u mapUnit(Qor32u u)
{
    return Lower ? ownLowercaseUnit(u) : ownUppercaseUnit(u);
}

template <bool Lower>
void mapScalar(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    for (Qor32s i = 0; i < len; ++i) ownStoreUnit(dst + i, mapUnit<Lower>(ownLoadUnit(src + i)));
}

template <bool Lower>
void mapVector(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    Qor32s i = 0;
    const __m128i asciiMask = k16<0xFF80>();
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= len; i += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i y;
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, asciiMask), zero)) == 0xFFFF) {
            y = mapAscii<Lower>(x);
        } else if (_mm_movemask_epi8(needsTable<Lower>(x)) == 0) {
            y = mapArithmetic<Lower>(x);
            if (_mm_movemask_epi8(inRange<0x386, 0x3CE>(x)) != 0) y = mapGreek<Lower>(x, y);
        } else {
            mapScalar<Lower>(src + i, dst + i, 8);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), y);
    }
    mapScalar<Lower>(src + i, dst + i, len - i);
}

template <bool Lower>
QorStatus mapChecked(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    if (src == nullptr || dst == nullptr) return qorStsNullPtr;
    if (len < 0) return qorStsLength;
    mapVector<Lower>(src, dst, len);
    return qorStsOk;
}

} // namespace

void ownLowercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len) { mapVector<true>(src, dst, len); }
void ownUppercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len) { mapVector<false>(src, dst, len); }
void ownLowercase_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len) { mapScalar<true>(src, dst, len); }
void ownUppercase_16u_scalar(const Qor16u* src, Qor16u* dst, Qor32s len) { mapScalar<false>(src, dst, len); }

QORCH_FUNC(QorStatus) qorsLowercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    return mapChecked<true>(src, dst, len);
}

QORCH_FUNC(QorStatus) qorsUppercase_16u(const Qor16u* src, Qor16u* dst, Qor32s len)
{
    return mapChecked<false>(src, dst, len);
}

QORCH_FUNC(QorStatus) qorsLowercase_16u_I(Qor16u* srcDst, Qor32s len)
{
    return mapChecked<true>(srcDst, srcDst, len);
}

QORCH_FUNC(QorStatus) qorsUppercase_16u_I(Qor16u* srcDst, Qor32s len)
{
    return mapChecked<false>(srcDst, srcDst, len);
}
