/*
 * utf8_to_utf16.cpp - qorsConvertUTF_8u16u: UTF-8 to UTF-16, resumable.
 *
 * Decoding at a byte b: 0x00..0x7F is itself; 0xC0..0xDF, 0xE0..0xEF and
 * 0xF0..0xF7 lead sequences of 1, 2 and 3 continuation bytes (10xxxxxx),
 * looked for only among the bytes left in the source. A valid sequence must
 * be the shortest form of its value and the value must not exceed U+10FFFF.
 * Everything else is an invalid sequence: a stray continuation byte, 0xF8
 * to 0xFF (leads of five- and six-byte forms, which can only hold values
 * above U+10FFFF, and the bytes 0xFE, 0xFF), a lead without enough
 * continuation bytes (also when the source ends inside it), an over-long
 * form, a value above U+10FFFF. An invalid sequence yields the unit of the
 * value of b (U+0080..U+00FF) and consumes b alone; decoding resumes at the
 * next byte. Three-byte forms of U+D800..U+DFFF decode to that unit.
 * Values above 0xFFFF become a surrogate pair, high first, which needs two
 * units of room. With bigEndian every unit is stored byte-swapped.
 *
 * The conversion stops before the first code point that does not fit whole
 * (or when the source is used up); *srcLen and *dstLen report the units
 * consumed and written, so the caller can go on with the rest. A negative
 * *srcLen or *dstLen counts as 0: nothing is read or written and both come
 * back as 0.
 *
 * Kernel: runs of ASCII go 16 bytes at a time into two 8-unit stores while
 * 16 source bytes and 16 units of room remain (64 bytes a step once a run
 * has begun). A 16-byte block of valid
 * one-, two- and three-byte sequences (the bulk of every script but emoji)
 * is decoded at once: byte classes give masks of leads and continuation
 * bytes, the block is accepted only if every continuation byte belongs to
 * the lead before it and no three-byte form is over-long, the value of a
 * sequence starting at each byte is computed in 16-bit lanes, and the lanes
 * at sequence starts are packed to the front with a byte shuffle (a table of
 * 256 shuffles built at compile time); five three-byte sequences from the
 * block's start take fixed shuffles instead. A sequence cut by the block's
 * end is left for the next step. A block of four valid four-byte sequences (emoji
 * and other text beyond the first plane) is decoded at once too: the values
 * of the four 32-bit lanes from two multiply-adds, checked to lie from
 * 0x10000 to 0x10FFFF, and turned into four surrogate pairs; the AVX2
 * build takes 32 bytes of eight such sequences at once, and goes on so
 * while the next 32 bytes are the same. Any other block
 * (a mix with four-byte forms, invalid bytes) goes one code point at a time
 * with the same rules as the scalar twin, up to the block's end.
 *
 * The block decoder stores two 8-unit vectors, of which only the packed
 * units count; it runs only while 48 source bytes and 48 units of room
 * remain, so the conversion that follows always overwrites the units it
 * stored past the count (the next 32 bytes fit and give at least 10 units).
 * No load reaches past the source and no store past the capacity.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "core/splat.h"
#include "text/utf.h"

#include <emmintrin.h>
#include <tmmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace {

inline Qor16u swap16(Qor32u u) { return static_cast<Qor16u>(((u & 0xFF) << 8) | ((u >> 8) & 0xFF)); }

template <bool BigEndian>
inline void put(Qor16u* dst, Qor32u u)
{
    ownStoreUnit(dst, BigEndian ? swap16(u) : u);
}

inline bool isCont(Qor32u b) { return (b & 0xC0) == 0x80; }

/* Decodes the sequence at src[0] with `left` bytes available (left >= 1).
 * Returns the code point and sets *len to the bytes consumed. */
inline Qor32u decode(const Qor8u* src, Qor32s left, Qor32s* len)
{
    const Qor32u b = src[0];
    *len = 1;
    if (b < 0x80) return b;
    if (b >= 0xC2 && b <= 0xDF) { // 0xC0, 0xC1 only lead over-long forms
        if (left >= 2 && isCont(src[1])) {
            *len = 2;
            return ((b & 0x1F) << 6) | (src[1] & 0x3F);
        }
        return b;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (left >= 3 && isCont(src[1]) && isCont(src[2])) {
            const Qor32u v = ((b & 0x0F) << 12) | ((src[1] & 0x3Fu) << 6) | (src[2] & 0x3F);
            if (v > 0x7FF) {
                *len = 3;
                return v;
            }
        }
        return b;
    }
    if (b >= 0xF0 && b <= 0xF4) { // 0xF5..0xF7 lead values above U+10FFFF only
        if (left >= 4 && isCont(src[1]) && isCont(src[2]) && isCont(src[3])) {
            const Qor32u v = ((b & 0x07) << 18) | ((src[1] & 0x3Fu) << 12) | ((src[2] & 0x3Fu) << 6) | (src[3] & 0x3F);
            if (v > 0xFFFF && v <= 0x10FFFF) {
                *len = 4;
                return v;
            }
        }
        return b;
    }
    return b; // stray continuation byte, 0xC0, 0xC1, 0xF5..0xFF
}

/* The same rules in their general form, for the scalar twin: the lead's
 * payload mask and continuation count from tables, the shortest-form test
 * against the limits of each length, then the U+10FFFF bound. */
Qor32u decodeGeneral(const Qor8u* src, Qor32s left, Qor32s* len)
{
    static const Qor32u kPayload[6] = {0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
    static const Qor32u kLimit[6] = {0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF, 0x7FFFFFFF};
    const Qor32u b = src[0];
    *len = 1;
    int k;
    if (b < 0x80) return b;
    if (b < 0xC0) return b;
    if (b < 0xE0) k = 1;
    else if (b < 0xF0) k = 2;
    else if (b < 0xF8) k = 3;
    else if (b < 0xFC) k = 4;
    else if (b < 0xFE) k = 5;
    else return b;
    if (left < k + 1) return b;
    Qor32u v = b & kPayload[k];
    for (int j = 1; j <= k; ++j) {
        if ((src[j] & 0xC0) != 0x80) return b;
        v = (v << 6) | (src[j] & 0x3F);
    }
    int m = 0;
    while (kLimit[m] < v) ++m;
    if (m != k || v > 0x10FFFF) return b;
    *len = k + 1;
    return v;
}

/* One code point: false when it does not fit (nothing consumed). */
template <bool BigEndian, bool General = false>
inline bool step(const Qor8u* src, Qor32s n, Qor16u* dst, Qor32s cap, Qor32s& i, Qor32s& o)
{
    Qor32s len;
    const Qor32u v = General ? decodeGeneral(src + i, n - i, &len) : decode(src + i, n - i, &len);
    if (v <= 0xFFFF) {
        put<BigEndian>(dst + o, v);
        o += 1;
    } else {
        if (cap - o < 2) return false;
        put<BigEndian>(dst + o, 0xD800 | ((v - 0x10000) >> 10));
        put<BigEndian>(dst + o + 1, 0xDC00 | ((v - 0x10000) & 0x3FF));
        o += 2;
    }
    i += len;
    return true;
}

template <bool BigEndian>
void convertScalar(const Qor8u* src, Qor32s n, Qor16u* dst, Qor32s cap, Qor32s* consumed, Qor32s* written)
{
    Qor32s i = 0, o = 0;
    while (i < n && o < cap) {
        if (!step<BigEndian, true>(src, n, dst, cap, i, o)) break;
    }
    *consumed = i;
    *written = o;
}

template <bool BigEndian>
inline void widenStore(Qor16u* dst, __m128i lo8)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = BigEndian ? _mm_unpacklo_epi8(zero, lo8) : _mm_unpacklo_epi8(lo8, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), w);
}

/* Shuffles that pack the 16-bit lanes selected by an 8-bit mask to the
 * front, and the number of lanes each keeps. */
struct PackTable {
    alignas(16) Qor8u shuffle[256][16];
    Qor8u count[256];
};

constexpr PackTable makePackTable()
{
    PackTable t{};
    for (int m = 0; m < 256; ++m) {
        int k = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if (m & (1 << lane)) {
                t.shuffle[m][2 * k] = static_cast<Qor8u>(2 * lane);
                t.shuffle[m][2 * k + 1] = static_cast<Qor8u>(2 * lane + 1);
                ++k;
            }
        }
        for (int j = 2 * k; j < 16; ++j) t.shuffle[m][j] = 0x80;
        t.count[m] = static_cast<Qor8u>(k);
    }
    return t;
}

constexpr PackTable kPack = makePackTable();

using qorsplat::k16;
using qorsplat::k8;

/* The value of the sequence that would start at each of 8 positions, from
 * A = byte p | byte p+1 << 8 and B = byte p+2, for ASCII and, as the block
 * holds them, two- and three-byte leads (other lanes give values that are
 * never kept). */
template <bool Two, bool Three>
inline __m128i laneValues(__m128i a, __m128i b)
{
    const __m128i second = _mm_and_si128(_mm_srli_epi16(a, 8), k16<0x3F>());
    __m128i multi;
    if (Two) {
        multi = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, k16<0x1F>()), 6), second);
    }
    if (Three) {
        const __m128i v3 = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(a, 12), _mm_slli_epi16(second, 6)),
                                        _mm_and_si128(b, k16<0x3F>()));
        if (Two) {
            const __m128i three = _mm_cmpeq_epi16(_mm_and_si128(a, k16<0xF0>()), k16<0xE0>());
            multi = _mm_or_si128(_mm_and_si128(three, v3), _mm_andnot_si128(three, multi));
        } else {
            multi = v3;
        }
    }
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(a, k16<0x80>()), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(ascii, _mm_and_si128(a, k16<0x7F>())), _mm_andnot_si128(ascii, multi));
}

template <bool BigEndian>
inline void storeUnits(Qor16u* dst, __m128i v)
{
    if (BigEndian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), v);
}

/* Decodes the 16-byte block x at src + i if it holds only valid one- to
 * three-byte sequences (the last one may be cut by the block's end); false,
 * with nothing done, otherwise. Needs 16 units of room. */
template <bool BigEndian>
inline bool decodeBlock(__m128i x, const Qor8u* p, Qor16u* dst, Qor32s& i, Qor32s& o)
{
    const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(x)) ^ 0xFFFFu;
    const unsigned cont = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, k8<0xC0>()), k8<0x80>())));
    const unsigned lead2 = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(x, k8<(0x80 - 0xC2) & 0xFF>()), k8<(-128 + 30) & 0xFF>()))); // C2..DF
    const unsigned lead3 = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, k8<0xF0>()), k8<0xE0>())));
    if ((ascii | cont | lead2 | lead3) != 0xFFFFu) return false;
    if ((((lead2 << 1) | (lead3 << 1) | (lead3 << 2)) & 0xFFFFu) != cont) return false;
    const __m128i x1 = _mm_srli_si128(x, 1);
    const __m128i x2 = _mm_srli_si128(x, 2);
    // E0 must be followed by A0..BF (else the form is over-long)
    const unsigned overlong = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(x, k8<0xE0>()), _mm_cmplt_epi8(_mm_xor_si128(x1, k8<0x80>()), k8<0x20>()))));
    const unsigned cut = (lead2 & 0x8000u) | (lead3 & 0xC000u);
    if (overlong & ~cut) return false;
    if ((lead3 & 0x7FFFu) == 0x1249u && (cont & 0x7FFFu) == 0x6DB6u && (overlong & 0x1249u) == 0) {
        // five three-byte sequences from byte 0 (CJK and other text of
        // the rest of the first plane): fixed shuffles gather the bytes of
        // each into its lane
        const __m128i leadMid = _mm_shuffle_epi8(
            x, _mm_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, 13, 12, -128, -128, -128, -128, -128, -128));
        const __m128i last = _mm_shuffle_epi8(
            x, _mm_setr_epi8(2, -128, 5, -128, 8, -128, 11, -128, 14, -128, -128, -128, -128, -128, -128, -128));
        const __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(leadMid, k16<0x0F00>()), 4),
                         _mm_slli_epi16(_mm_and_si128(leadMid, k16<0x003F>()), 6)),
            _mm_and_si128(last, k16<0x3F>()));
        storeUnits<BigEndian>(dst + o, v);
        o += 5;
        i += 15;
        return true;
    }
    // the bytes taken, from the last two bytes themselves (the block is
    // valid, so a byte from 0xC0 up is a lead): the next block's load then
    // waits only for these two byte loads, not for the masks
    const Qor32u b14 = p[14], b15 = p[15];
    const Qor32s used = (b14 & 0xF0) == 0xE0 ? 14 : b15 >= 0xC0 ? 15 : 16;
    const unsigned starts = ~cont & ~cut & 0xFFFFu;
    const __m128i zero = _mm_setzero_si128();
    const __m128i a0 = _mm_unpacklo_epi8(x, x1), a1 = _mm_unpackhi_epi8(x, x1);
    __m128i lo, hi;
    if (lead3 == 0) {
        lo = laneValues<true, false>(a0, zero);
        hi = laneValues<true, false>(a1, zero);
    } else if (lead2 == 0) {
        lo = laneValues<false, true>(a0, _mm_unpacklo_epi8(x2, zero));
        hi = laneValues<false, true>(a1, _mm_unpackhi_epi8(x2, zero));
    } else {
        lo = laneValues<true, true>(a0, _mm_unpacklo_epi8(x2, zero));
        hi = laneValues<true, true>(a1, _mm_unpackhi_epi8(x2, zero));
    }
    const unsigned sLo = starts & 0xFF, sHi = starts >> 8;
    storeUnits<BigEndian>(dst + o, _mm_shuffle_epi8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[sLo]))));
    o += kPack.count[sLo];
    storeUnits<BigEndian>(dst + o, _mm_shuffle_epi8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[sHi]))));
    o += kPack.count[sHi];
    i += used;
    return true;
}

/* Decodes the 16-byte block x if it is four valid four-byte sequences (a
 * lead 0xF0..0xF7 at bytes 0, 4, 8 and 12, each followed by three
 * continuation bytes, every value from 0x10000 to 0x10FFFF): 8 units, four
 * surrogate pairs, in one store. False, with nothing done, otherwise. Needs
 * 8 units of room. */
template <bool BigEndian>
inline bool decodeBlock4(__m128i x, Qor16u* dst, Qor32s& i, Qor32s& o)
{
    const __m128i form = _mm_and_si128(x, _mm_set1_epi32(static_cast<int>(0xC0C0C0F8u)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(form, _mm_set1_epi32(static_cast<int>(0x808080F0u)))) != 0xFFFF) return false;
    // payload bits: lead & 7, then 6 bits of each continuation byte
    const __m128i bits = _mm_and_si128(x, _mm_set1_epi32(0x3F3F3F07));
    const __m128i pairs = _mm_maddubs_epi16(bits, k16<0x0140>()); // b0 << 6 | b1, b2 << 6 | b3
    const __m128i v = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000)); // (b0 b1) << 12 | (b2 b3)
    const __m128i w = _mm_sub_epi32(v, _mm_set1_epi32(0x10000));
    // over-long forms (below 0x10000) wrap to the top; values past 0x10FFFF
    // have bits from 20 up
    const __m128i over = _mm_and_si128(w, _mm_set1_epi32(static_cast<int>(0xFFF00000u)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(over, _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128i high = _mm_or_si128(_mm_srli_epi32(w, 10), _mm_set1_epi32(0xD800));
    const __m128i low = _mm_slli_epi32(_mm_or_si128(_mm_and_si128(w, _mm_set1_epi32(0x3FF)), _mm_set1_epi32(0xDC00)), 16);
    storeUnits<BigEndian>(dst + o, _mm_or_si128(high, low));
    i += 16;
    o += 8;
    return true;
}

#ifdef __AVX2__
using qorsplat::k16x;
using qorsplat::k32x;

/* decodeBlock4 over 32 bytes, for the AVX2 build: eight valid four-byte
 * sequences give 16 units, eight surrogate pairs, in one store. False, with
 * nothing done, otherwise. Needs 32 source bytes and 16 units of room. */
template <bool BigEndian>
inline bool decodeBlock4x(const Qor8u* p, Qor16u* dst, Qor32s& i, Qor32s& o)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i form = _mm256_cmpeq_epi8(_mm256_and_si256(x, k32x<0xC0C0C0F8u>()), k32x<0x808080F0u>());
    if (static_cast<unsigned>(_mm256_movemask_epi8(form)) != 0xFFFFFFFFu) return false;
    const __m256i pairs = _mm256_maddubs_epi16(_mm256_and_si256(x, k32x<0x3F3F3F07u>()), k16x<0x0140>());
    const __m256i w = _mm256_sub_epi32(_mm256_madd_epi16(pairs, k32x<0x00011000u>()), k32x<0x10000u>());
    if (!_mm256_testz_si256(w, k32x<0xFFF00000u>())) return false;
    const __m256i high = _mm256_or_si256(_mm256_srli_epi32(w, 10), k32x<0xD800u>());
    const __m256i low = _mm256_slli_epi32(_mm256_or_si256(_mm256_and_si256(w, k32x<0x3FFu>()), k32x<0xDC00u>()), 16);
    __m256i v = _mm256_or_si256(high, low);
    if (BigEndian) v = _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + o), v);
    i += 32;
    o += 16;
    return true;
}
#endif

template <bool BigEndian>
void convertVector(const Qor8u* src, Qor32s n, Qor16u* dst, Qor32s cap, Qor32s* consumed, Qor32s* written)
{
    Qor32s i = 0, o = 0;
    const __m128i zero = _mm_setzero_si128();
    while (i < n && o < cap) {
        if (n - i >= 16 && cap - o >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(x));
            if (m == 0) {
                widenStore<BigEndian>(dst + o, x);
                widenStore<BigEndian>(dst + o + 8, _mm_unpackhi_epi64(x, zero));
                i += 16;
                o += 16;
                // a run of ASCII goes on 64 bytes a step
                while (n - i >= 64 && cap - o >= 64) {
                    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
                    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
                    const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
                    const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
                    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(a2, a3))) != 0) break;
                    widenStore<BigEndian>(dst + o, a0);
                    widenStore<BigEndian>(dst + o + 8, _mm_unpackhi_epi64(a0, zero));
                    widenStore<BigEndian>(dst + o + 16, a1);
                    widenStore<BigEndian>(dst + o + 24, _mm_unpackhi_epi64(a1, zero));
                    widenStore<BigEndian>(dst + o + 32, a2);
                    widenStore<BigEndian>(dst + o + 40, _mm_unpackhi_epi64(a2, zero));
                    widenStore<BigEndian>(dst + o + 48, a3);
                    widenStore<BigEndian>(dst + o + 56, _mm_unpackhi_epi64(a3, zero));
                    i += 64;
                    o += 64;
                }
                continue;
            }
            if (n - i >= 48 && cap - o >= 48 && decodeBlock<BigEndian>(x, src + i, dst, i, o)) continue;
#ifdef __AVX2__
            if (m == 0xFFFF && n - i >= 32 && decodeBlock4x<BigEndian>(src + i, dst, i, o)) {
                // eight four-byte forms (emoji and other text beyond the first
                // plane): so are the bytes after them, as a rule
                while (n - i >= 32 && cap - o >= 16 && decodeBlock4x<BigEndian>(src + i, dst, i, o)) {
                }
                continue;
            }
#endif
            if (m == 0xFFFF && decodeBlock4<BigEndian>(x, dst, i, o)) continue;
            const Qor32s stop = i + 16;
            // the ASCII bytes before the first other one
            Qor32s t = static_cast<Qor32s>(__builtin_ctz(m));
            if (t >= 8) {
                widenStore<BigEndian>(dst + o, x);
                i += 8;
                o += 8;
                t -= 8;
            }
            for (; t > 0; --t) put<BigEndian>(dst + o++, src[i++]);
            // then non-ASCII code points until the next ASCII byte or the end
            // of this block (a sequence may reach past it)
            while (i < n && o < cap && i < stop && src[i] >= 0x80) {
                if (!step<BigEndian>(src, n, dst, cap, i, o)) goto done;
            }
            continue;
        }
        if (!step<BigEndian>(src, n, dst, cap, i, o)) break;
    }
done:
    *consumed = i;
    *written = o;
}

} // namespace

void ownConvertUTF_8u16u(const Qor8u* src, Qor32s srcLen, Qor16u* dst, Qor32s dstCap, bool bigEndian,
                         Qor32s* consumed, Qor32s* written)
{
    if (bigEndian)
        convertVector<true>(src, srcLen, dst, dstCap, consumed, written);
    else
        convertVector<false>(src, srcLen, dst, dstCap, consumed, written);
}

void ownConvertUTF_8u16u_scalar(const Qor8u* src, Qor32s srcLen, Qor16u* dst, Qor32s dstCap, bool bigEndian,
                                Qor32s* consumed, Qor32s* written)
{
    if (bigEndian)
        convertScalar<true>(src, srcLen, dst, dstCap, consumed, written);
    else
        convertScalar<false>(src, srcLen, dst, dstCap, consumed, written);
}

QORCH_FUNC(QorStatus) qorsConvertUTF_8u16u(const Qor8u* src, Qor32s* srcLen, Qor16u* dst, Qor32s* dstLen, Qor32s bigEndian)
{
    return ownConvertUTF_checked<Qor8u, Qor16u, ownConvertUTF_8u16u>(src, srcLen, dst, dstLen, bigEndian);
}
