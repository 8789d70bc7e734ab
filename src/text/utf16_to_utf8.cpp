/*
 * utf16_to_utf8.cpp - qorsConvertUTF_16u8u: UTF-16 to UTF-8, resumable.
 *
 * Each unit is first byte-swapped when bigEndian is nonzero. A high
 * surrogate followed by a low one is one code point above 0xFFFF (two
 * units); every other unit, unpaired surrogates included (a low one, a high
 * one at the end or before a non-low unit), is a code point of its own
 * value (one unit). Code points get their shortest UTF-8 form of 1 to 4
 * bytes, so an unpaired surrogate becomes three bytes (U+D800 gives ED A0
 * 80). The conversion stops before the first code point whose bytes do not
 * all fit; *srcLen and *dstLen report the units consumed and written. A
 * negative *srcLen or *dstLen counts as 0: nothing is read or written and
 * both come back as 0.
 *
 * Kernel: blocks of 16 units while 32 units and 112 bytes of room remain.
 * A block of ASCII goes out with one 16-byte store. A block of units below
 * 0x800 is encoded 8 at a time: every unit's one or two bytes in a 16-bit
 * lane, packed by one byte shuffle chosen by which units are ASCII (a
 * table of 256 shuffles built at compile time). A block of ASCII and
 * three-byte units only (CJK, Indic and Thai text with its markup) is
 * encoded without a further choice: every unit's three-byte form and its
 * ASCII byte computed in 16-bit lanes, spread to four bytes a unit, and
 * packed per four units by a shuffle chosen by which of them are ASCII (a
 * table of 16), so that a block of three-byte units and a mixed one take the
 * same path. Otherwise each half of 8 units without a surrogate is encoded
 * at once, the one to three bytes of every unit packed per four units by a
 * shuffle chosen by the units' lengths (another table of 256). Sixteen units
 * of surrogate pairs (emoji and other text beyond the first plane) give
 * eight four-byte forms at once, and so do the blocks after them while they
 * are pairs too; a half of four pairs gives four. Any other half with a
 * surrogate goes one code point at a time with the rules of the scalar
 * twin, as does the tail (with 8-unit blocks of ASCII).
 *
 * The AVX2 build encodes a block of 16 units without a surrogate in one
 * 32-byte vector, with the same shuffle tables, and eight surrogate pairs
 * with one 32-byte store. There the output offsets of
 * the four-unit groups all come from one mask (4 bytes a group and one more
 * per set bit of its key, by population counts), so no store waits for the
 * count of the store before it and the next block waits only for one sum;
 * the shuffles index the table rows by key times 16 straight from the mask;
 * and the constant vectors are read from memory (core/splat.h). Runs of ASCII
 * go 32 units a step through 32-byte loads and one 32-byte store.
 *
 * The block encoders store 16 bytes at a time, of which only the packed
 * bytes count; a block writes at most 48 bytes and its last store reaches
 * at most 16 bytes past its count. The 16 or more units left after a block
 * then fit in the room left and give at least 16 bytes, so what follows
 * always overwrites the bytes stored past the count. No load reaches past
 * the source and no store past the capacity.
 */
#include "core/internal.h"
#include "core/unaligned.h"
#include "core/splat.h"
#include "text/utf.h"

#include <algorithm>

#include <emmintrin.h>
#include <tmmintrin.h>
#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace {

template <bool BigEndian>
inline Qor32u get(const Qor16u* p)
{
    const Qor32u u = ownLoadUnit(p);
    return BigEndian ? (((u & 0xFF) << 8) | (u >> 8)) : u;
}

/* One code point: false when its bytes do not fit (nothing consumed). */
template <bool BigEndian>
inline bool step(const Qor16u* src, Qor32s n, Qor8u* dst, Qor32s cap, Qor32s& i, Qor32s& o)
{
    Qor32u v = get<BigEndian>(src + i);
    Qor32s used = 1;
    if (v >= 0xD800 && v <= 0xDBFF && i + 1 < n) {
        const Qor32u w = get<BigEndian>(src + i + 1);
        if (w >= 0xDC00 && w <= 0xDFFF) {
            v = (((v & 0x3FF) << 10) | (w & 0x3FF)) + 0x10000;
            used = 2;
        }
    }
    const Qor32s room = cap - o;
    if (v < 0x80) {
        dst[o] = static_cast<Qor8u>(v);
        o += 1;
    } else if (v < 0x800) {
        if (room < 2) return false;
        dst[o] = static_cast<Qor8u>(0xC0 | (v >> 6));
        dst[o + 1] = static_cast<Qor8u>(0x80 | (v & 0x3F));
        o += 2;
    } else if (v < 0x10000) {
        if (room < 3) return false;
        dst[o] = static_cast<Qor8u>(0xE0 | (v >> 12));
        dst[o + 1] = static_cast<Qor8u>(0x80 | ((v >> 6) & 0x3F));
        dst[o + 2] = static_cast<Qor8u>(0x80 | (v & 0x3F));
        o += 3;
    } else {
        if (room < 4) return false;
        dst[o] = static_cast<Qor8u>(0xF0 | (v >> 18));
        dst[o + 1] = static_cast<Qor8u>(0x80 | ((v >> 12) & 0x3F));
        dst[o + 2] = static_cast<Qor8u>(0x80 | ((v >> 6) & 0x3F));
        dst[o + 3] = static_cast<Qor8u>(0x80 | (v & 0x3F));
        o += 4;
    }
    i += used;
    return true;
}

/* The scalar twin: decode, encode into a small local buffer with the lead
 * markers and limits, copy out only when it fits. */
template <bool BigEndian>
void convertScalar(const Qor16u* src, Qor32s n, Qor8u* dst, Qor32s cap, Qor32s* consumed, Qor32s* written)
{
    static const Qor8u kMarker[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    Qor32s i = 0, o = 0;
    while (i < n && o < cap) {
        Qor32u v = get<BigEndian>(src + i);
        Qor32s used = 1;
        if (v >= 0xD800 && v <= 0xDBFF && i + 1 < n) {
            const Qor32u w = get<BigEndian>(src + i + 1);
            if (w >= 0xDC00 && w <= 0xDFFF) {
                v = (((v & 0x3FF) << 10) | (w & 0x3FF)) + 0x10000;
                used = 2;
            }
        }
        const Qor32s k = v <= 0x7F ? 1 : v <= 0x7FF ? 2 : v <= 0xFFFF ? 3 : 4;
        if (k > cap - o) break;
        Qor8u buf[4];
        for (Qor32s j = k - 1; j > 0; --j) {
            buf[j] = static_cast<Qor8u>(0x80 | (v & 0x3F));
            v >>= 6;
        }
        buf[0] = static_cast<Qor8u>(kMarker[k] | v);
        for (Qor32s j = 0; j < k; ++j) dst[o + j] = buf[j];
        o += k;
        i += used;
    }
    *consumed = i;
    *written = o;
}

/* Packing shuffles for four units spread to four bytes each: byte 0 the
 * ASCII form, byte 1 the last byte of a longer form, byte 2 the lead of a
 * three-byte form, byte 3 the lead of a two-byte form or the middle byte of
 * a three-byte one. The key has bit k set when unit k needs two bytes or
 * more, bit 4 + k when it needs three: a unit keeps byte 0, or bytes 3 and
 * 1, or bytes 2, 3 and 1. */
struct PackTable {
    alignas(16) Qor8u shuffle[256][16];
    Qor8u count[256];
};

constexpr PackTable makePackTable()
{
    PackTable t{};
    for (int key = 0; key < 256; ++key) {
        int k = 0;
        for (int unit = 0; unit < 4; ++unit) {
            const int len = 1 + ((key >> unit) & 1) + ((key >> (4 + unit)) & 1);
            if (len == 1) {
                t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit);
                continue;
            }
            if (len == 3) t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit + 2);
            t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit + 3);
            t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit + 1);
        }
        for (int j = k; j < 16; ++j) t.shuffle[key][j] = 0x80;
        t.count[key] = static_cast<Qor8u>(k);
    }
    return t;
}

constexpr PackTable kPack = makePackTable();

/* Packing shuffles for four units of one or three bytes each, spread to four
 * bytes a unit as for kPack: bit k of the key is set when unit k is ASCII
 * (byte 0 kept), else it keeps bytes 2, 3 and 1. Rows are found by key times
 * 16. The counts are per 8 units (an 8-bit key): the bytes of the first
 * four, and of all eight. */
struct PackTable13 {
    alignas(16) Qor8u shuffle[16][16];
    Qor8u first[256];
    Qor8u both[256];
};

constexpr PackTable13 makePackTable13()
{
    PackTable13 t{};
    for (int key = 0; key < 16; ++key) {
        int k = 0;
        for (int unit = 0; unit < 4; ++unit) {
            if ((key >> unit) & 1) {
                t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit);
                continue;
            }
            t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit + 2);
            t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit + 3);
            t.shuffle[key][k++] = static_cast<Qor8u>(4 * unit + 1);
        }
        for (int j = k; j < 16; ++j) t.shuffle[key][j] = 0x80;
    }
    for (int key = 0; key < 256; ++key) {
        int lo = 0, all = 0;
        for (int unit = 0; unit < 8; ++unit) {
            const int len = (key >> unit) & 1 ? 1 : 3;
            all += len;
            if (unit < 4) lo += len;
        }
        t.first[key] = static_cast<Qor8u>(lo);
        t.both[key] = static_cast<Qor8u>(all);
    }
    return t;
}

constexpr PackTable13 kPack13 = makePackTable13();

/* Packing shuffles for 8 units of at most two bytes each, held as 16-bit
 * lanes (first byte low): bit k of the key is set when unit k is ASCII, so
 * its second byte is dropped. */
struct PackTable2 {
    alignas(16) Qor8u shuffle[256][16];
    Qor8u count[256];
};

constexpr PackTable2 makePackTable2()
{
    PackTable2 t{};
    for (int key = 0; key < 256; ++key) {
        int k = 0;
        for (int unit = 0; unit < 8; ++unit) {
            t.shuffle[key][k++] = static_cast<Qor8u>(2 * unit);
            if (!((key >> unit) & 1)) t.shuffle[key][k++] = static_cast<Qor8u>(2 * unit + 1);
        }
        for (int j = k; j < 16; ++j) t.shuffle[key][j] = 0x80;
        t.count[key] = static_cast<Qor8u>(k);
    }
    return t;
}

constexpr PackTable2 kPack2 = makePackTable2();

using qorsplat::k16;
#ifdef __AVX2__
using qorsplat::k16x;
using qorsplat::k32x;
#endif

/* Encodes 8 units u (native order, all below 0x800) to dst + o: one or two
 * bytes each, packed by one shuffle into one 16-byte store. */
inline void encodeBlock2(__m128i u, Qor8u* dst, Qor32s& o)
{
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(u, k16<0xFF80>()), _mm_setzero_si128());
    // 110aaaaa in the low byte, 10bbbbbb in the high one
    const __m128i bits = _mm_and_si128(_mm_or_si128(_mm_srli_epi16(u, 6), _mm_slli_epi16(u, 8)), k16<0x3F1F>());
    const __m128i two = _mm_or_si128(bits, k16<0x80C0>());
    const __m128i v = _mm_or_si128(_mm_and_si128(ascii, u), _mm_andnot_si128(ascii, two));
    const unsigned key = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, ascii))) & 0xFF;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o),
                     _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack2.shuffle[key]))));
    o += kPack2.count[key];
}

/* Encodes 8 units u (native order, no surrogates) to dst + o. */
inline __m128i lastAndAsciiBytes(__m128i u)
{
    const __m128i lowByteTwice = _mm_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14);
    return _mm_or_si128(_mm_and_si128(_mm_shuffle_epi8(u, lowByteTwice), k16<0x3F7F>()), k16<0x8000>());
}

inline __m128i splitLeadBits(__m128i u)
{
    return _mm_maddubs_epi16(_mm_and_si128(_mm_srli_epi16(u, 4), k16<0x0FFC>()), k16<0x0140>());
}

/* Encodes 16 units x0, x1 (native order) that are each ASCII or 0x800 and
 * above, no surrogates, to dst + o; bit k of m is set when unit k is
 * ASCII. Each unit is spread to four bytes as for kPack, the leads those of
 * three-byte forms, and every four units are packed by one shuffle chosen by
 * which of them are ASCII. */
inline void encodeBlock13(__m128i x0, __m128i x1, unsigned m, Qor8u* dst, Qor32s& o)
{
    Qor8u* p = dst + o;
    const auto pack8 = [&](__m128i u, unsigned key) {
        const __m128i last = lastAndAsciiBytes(u);
        const __m128i leads = _mm_or_si128(splitLeadBits(u), k16<0x80E0>());
        const Qor8u* rows = &kPack13.shuffle[0][0];
        const __m128i r0 = _mm_shuffle_epi8(_mm_unpacklo_epi16(last, leads),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(rows + ((key << 4) & 0xF0))));
        const __m128i r1 = _mm_shuffle_epi8(_mm_unpackhi_epi16(last, leads),
                                            _mm_load_si128(reinterpret_cast<const __m128i*>(rows + (key & 0xF0))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + kPack13.first[key]), r1);
        p += kPack13.both[key];
    };
    pack8(x0, m & 0xFF);
    pack8(x1, m >> 8);
    o = static_cast<Qor32s>(p - dst);
}

/* lt800: 0xFFFF in the lanes of u below 0x800. */
inline void encodeBlock(__m128i u, __m128i lt800, Qor8u* dst, Qor32s& o)
{
    const __m128i lt80 = _mm_cmpeq_epi16(_mm_and_si128(u, k16<0xFF80>()), _mm_setzero_si128());
    // low lane: the ASCII form (7 low bits) and the last byte 10xxxxxx,
    // both from the unit's low byte
    const __m128i lastAndAscii = lastAndAsciiBytes(u);
    // high lane: 1110aaaa and 11bbbbbb from bits 12..15 and 6..11 (one
    // multiply-add puts them in place); 11bbbbbb is the lead of a two-byte
    // form (bit 11 is 0 there) and becomes the middle byte 10bbbbbb of a
    // three-byte form
    const __m128i split = splitLeadBits(u);
    const __m128i leads = _mm_xor_si128(_mm_or_si128(split, k16<0xC0E0>()), _mm_andnot_si128(lt800, k16<0x4000>()));
    const __m128i w0 = _mm_unpacklo_epi16(lastAndAscii, leads); // units 0..3
    const __m128i w1 = _mm_unpackhi_epi16(lastAndAscii, leads); // units 4..7
    // the keys of both halves: bits 0..3 units 0..3 below 0x80, bits 4..7
    // below 0x800, then the same for units 4..7, inverted
    const __m128i below = _mm_shuffle_epi32(_mm_packs_epi16(lt80, lt800), _MM_SHUFFLE(3, 1, 2, 0));
    const unsigned m = ~static_cast<unsigned>(_mm_movemask_epi8(below));
    const unsigned k0 = m & 0xFF, k1 = (m >> 8) & 0xFF;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o),
                     _mm_shuffle_epi8(w0, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[k0]))));
    o += kPack.count[k0];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o),
                     _mm_shuffle_epi8(w1, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[k1]))));
    o += kPack.count[k1];
}

/* Encodes 8 units u (native order) that are four surrogate pairs, high
 * then low, to dst + o: four four-byte forms, 16 bytes in one store. False,
 * with nothing done, when u is anything else. */
inline bool isPairs(__m128i u)
{
    const __m128i pattern = _mm_set1_epi32(static_cast<int>(0xDC00D800u));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, k16<0xFC00>()), pattern)) == 0xFFFF;
}

inline bool encodePairs(__m128i u, Qor8u* dst, Qor32s& o)
{
    if (!isPairs(u)) return false;
    // per 32-bit lane: (high & 0x3FF) << 10 | (low & 0x3FF), plus 0x10000
    const __m128i v = _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(u, k16<0x3FF>()), _mm_set1_epi32(0x00010400)),
                                    _mm_set1_epi32(0x10000));
    // bytes F0 | v >> 18, then 80 | the 6-bit groups of v from the top
    const __m128i b0 = _mm_srli_epi32(v, 18);
    const __m128i b1 = _mm_and_si128(_mm_srli_epi32(v, 4), _mm_set1_epi32(0x3F00));
    const __m128i b2 = _mm_and_si128(_mm_slli_epi32(v, 10), _mm_set1_epi32(0x3F0000));
    const __m128i b3 = _mm_slli_epi32(v, 24);
    const __m128i bytes = _mm_or_si128(_mm_or_si128(b0, b1), _mm_or_si128(b2, b3));
    const __m128i marked = _mm_or_si128(_mm_and_si128(bytes, _mm_set1_epi32(0x3F3F3F07)),
                                        _mm_set1_epi32(static_cast<int>(0x808080F0u)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), marked);
    o += 16;
    return true;
}

#ifdef __AVX2__
/* 32-byte forms of the encoders, for the AVX2 build: 16 units u in one
 * vector, the same bytes stored at the same places as the 16-byte encoders
 * over its two halves in turn. */
inline void storeLo(Qor8u* p, __m256i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v)); }
inline void storeHi(Qor8u* p, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_extracti128_si256(v, 1));
}

/* encodeBlock2 over 16 units, all below 0x800. */
inline void encodeBlock2x(__m256i u, Qor8u* dst, Qor32s& o)
{
    const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(u, k16x<0xFF80>()), _mm256_setzero_si256());
    // 110aaaaa in the low byte, 10bbbbbb in the high one
    const __m256i bits = _mm256_and_si256(_mm256_or_si256(_mm256_srli_epi16(u, 6), _mm256_slli_epi16(u, 8)),
                                          k16x<0x3F1F>());
    const __m256i two = _mm256_or_si256(bits, k16x<0x80C0>());
    const __m256i v = _mm256_blendv_epi8(two, u, ascii);
    // bits 0..7: units 0..7 ASCII, bits 16..23: units 8..15
    const unsigned m = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii, ascii)));
    const auto packAt = [](__m128i w, unsigned key16) {
        return _mm_shuffle_epi8(w, _mm_load_si128(reinterpret_cast<const __m128i*>(&kPack2.shuffle[0][0] + key16)));
    };
    const __m128i r0 = packAt(_mm256_castsi256_si128(v), (m << 4) & 0xFF0);
    const __m128i r1 = packAt(_mm256_extracti128_si256(v, 1), (m >> 12) & 0xFF0);
    // 16 bytes a half, one fewer per ASCII unit
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), r0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + 16 - __builtin_popcount(m & 0xFF)), r1);
    o += 32 - __builtin_popcount(m & 0xFF00FF);
}

inline __m256i lastAndAsciiBytesx(__m256i u)
{
    const __m256i lowByteTwice = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 12, 12, 14, 14));
    return _mm256_or_si256(_mm256_and_si256(_mm256_shuffle_epi8(u, lowByteTwice), k16x<0x3F7F>()), k16x<0x8000>());
}

inline __m256i splitLeadBitsx(__m256i u)
{
    return _mm256_maddubs_epi16(_mm256_and_si256(_mm256_srli_epi16(u, 4), k16x<0x0FFC>()), k16x<0x0140>());
}

/* Encodes 16 units u (all 0x800 and above, no surrogates): 48 bytes by fixed
 * shuffles, in four stores of 12. */
inline void encodeBlock3x(__m256i u, Qor8u* dst, Qor32s& o)
{
    const __m256i last = lastAndAsciiBytesx(u);
    const __m256i leads = _mm256_or_si256(splitLeadBitsx(u), k16x<0x80E0>());
    const __m256i pack = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(2, 3, 1, 6, 7, 5, 10, 11, 9, 14, 15, 13, -128, -128, -128, -128));
    // lanes: units 0..3 and 8..11, then units 4..7 and 12..15
    const __m256i r0 = _mm256_shuffle_epi8(_mm256_unpacklo_epi16(last, leads), pack);
    const __m256i r1 = _mm256_shuffle_epi8(_mm256_unpackhi_epi16(last, leads), pack);
    storeLo(dst + o, r0);
    storeLo(dst + o + 12, r1);
    storeHi(dst + o + 24, r0);
    storeHi(dst + o + 36, r1);
    o += 48;
}

/* encodeBlock over 16 units without surrogates; lt800: 0xFFFF in the lanes
 * below 0x800. */
inline void encodeBlockx(__m256i u, __m256i lt800, Qor8u* dst, Qor32s& o)
{
    const __m256i lt80 = _mm256_cmpeq_epi16(_mm256_and_si256(u, k16x<0xFF80>()), _mm256_setzero_si256());
    const __m256i lastAndAscii = lastAndAsciiBytesx(u);
    const __m256i split = splitLeadBitsx(u);
    const __m256i leads = _mm256_xor_si256(_mm256_or_si256(split, k16x<0xC0E0>()), _mm256_andnot_si256(lt800, k16x<0x4000>()));
    const __m256i w0 = _mm256_unpacklo_epi16(lastAndAscii, leads); // units 0..3, 8..11
    const __m256i w1 = _mm256_unpackhi_epi16(lastAndAscii, leads); // units 4..7, 12..15
    // keys of units 0..3, 4..7, 8..11, 12..15 in bytes 0..3 of the mask, inverted
    const __m256i below = _mm256_shuffle_epi32(_mm256_packs_epi16(lt80, lt800), _MM_SHUFFLE(3, 1, 2, 0));
    const unsigned m = ~static_cast<unsigned>(_mm256_movemask_epi8(below));
    // the shuffle of each four units from its key times 16 (the row size)
    const auto packAt = [](__m128i w, unsigned key16) {
        return _mm_shuffle_epi8(w, _mm_load_si128(reinterpret_cast<const __m128i*>(&kPack.shuffle[0][0] + key16)));
    };
    const __m128i q0 = packAt(_mm256_castsi256_si128(w0), (m << 4) & 0xFF0);
    const __m128i q1 = packAt(_mm256_castsi256_si128(w1), (m >> 4) & 0xFF0);
    const __m128i q2 = packAt(_mm256_extracti128_si256(w0, 1), (m >> 12) & 0xFF0);
    const __m128i q3 = packAt(_mm256_extracti128_si256(w1, 1), (m >> 20) & 0xFF0);
    // every four units give 4 bytes and one more per set bit of their key:
    // the four offsets come from the mask at once, not one after another
    const Qor32s c0 = 4 + __builtin_popcount(m & 0xFF), c1 = 8 + __builtin_popcount(m & 0xFFFF);
    const Qor32s c2 = 12 + __builtin_popcount(m & 0xFFFFFF), c3 = 16 + __builtin_popcount(m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), q0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + c0), q1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + c1), q2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + c2), q3);
    o += c3;
}

/* encodePairs over 16 units: eight surrogate pairs, high then low, give
 * eight four-byte forms, 32 bytes in one store. False, with nothing done,
 * when u is anything else. */
inline bool encodePairsx(__m256i u, Qor8u* dst, Qor32s& o)
{
    const __m256i form = _mm256_cmpeq_epi16(_mm256_and_si256(u, k16x<0xFC00>()), k32x<0xDC00D800u>());
    if (static_cast<unsigned>(_mm256_movemask_epi8(form)) != 0xFFFFFFFFu) return false;
    const __m256i v = _mm256_add_epi32(_mm256_madd_epi16(_mm256_and_si256(u, k16x<0x3FF>()), k32x<0x00010400u>()),
                                       k32x<0x10000u>());
    const __m256i b0 = _mm256_srli_epi32(v, 18);
    const __m256i b1 = _mm256_and_si256(_mm256_srli_epi32(v, 4), k32x<0x3F00u>());
    const __m256i b2 = _mm256_and_si256(_mm256_slli_epi32(v, 10), k32x<0x3F0000u>());
    const __m256i b3 = _mm256_slli_epi32(v, 24);
    const __m256i bytes = _mm256_or_si256(_mm256_or_si256(b0, b1), _mm256_or_si256(b2, b3));
    const __m256i marked = _mm256_or_si256(_mm256_and_si256(bytes, k32x<0x3F3F3F07u>()), k32x<0x808080F0u>());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + o), marked);
    o += 32;
    return true;
}

template <bool BigEndian>
inline __m256i loadUnitsx(const Qor16u* p)
{
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return BigEndian ? _mm256_or_si256(_mm256_slli_epi16(x, 8), _mm256_srli_epi16(x, 8)) : x;
}
#endif

template <bool BigEndian>
inline __m128i loadUnits(const Qor16u* p)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return BigEndian ? _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)) : x;
}

inline bool allZero(__m128i x) { return _mm_movemask_epi8(_mm_cmpeq_epi16(x, _mm_setzero_si128())) == 0xFFFF; }

template <bool BigEndian>
void convertVector(const Qor16u* src, Qor32s n, Qor8u* dst, Qor32s cap, Qor32s* consumed, Qor32s* written)
{
    Qor32s i = 0, o = 0;
    // Blocks of 16 units. They run while 32 units and 112 bytes of room
    // remain: a block writes at most 48 bytes and leaves garbage at most 16
    // bytes past its count, and the 16 or more units left after it all fit
    // in the room left and give at least 16 bytes, which overwrite that
    // garbage.
    while (n - i >= 32 && cap - o >= 112) {
#ifdef __AVX2__
        const __m256i x = loadUnitsx<BigEndian>(src + i);
        const __m128i x0 = _mm256_castsi256_si128(x), x1 = _mm256_extracti128_si256(x, 1);
        if (_mm256_testz_si256(x, k16x<0xFF80>())) {
#else
        __m128i x0 = loadUnits<BigEndian>(src + i);
        __m128i x1 = loadUnits<BigEndian>(src + i + 8);
        if (allZero(_mm_and_si128(_mm_or_si128(x0, x1), k16<0xFF80>()))) {
#endif
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), _mm_packus_epi16(x0, x1));
            i += 16;
            o += 16;
            // a run of ASCII goes on 32 units a step while 64 units and 144
            // bytes of room remain; both counts go down by 32 a step, so the
            // steps allowed are counted once. Each 16 units are tested on
            // their own, so a run ends where its last 16 ASCII units end and
            // the block after it starts at the first other unit's block.
            const Qor32s slack = std::min(n - i - 64, cap - o - 144);
            if (slack < 0) continue;
            const Qor16u* s = src + i;
            Qor8u* d = dst + o;
            for (Qor32s steps = slack / 32 + 1; steps > 0; --steps) {
#ifdef __AVX2__
                const __m256i a0 = loadUnitsx<BigEndian>(s);
                if (!_mm256_testz_si256(a0, k16x<0xFF80>())) break;
                const __m256i a1 = loadUnitsx<BigEndian>(s + 16);
                if (!_mm256_testz_si256(a1, k16x<0xFF80>())) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                                     _mm_packus_epi16(_mm256_castsi256_si128(a0), _mm256_extracti128_si256(a0, 1)));
                    s += 16;
                    d += 16;
                    break;
                }
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_permute4x64_epi64(_mm256_packus_epi16(a0, a1), 0xD8));
#else
                const __m128i a0 = loadUnits<BigEndian>(s), a1 = loadUnits<BigEndian>(s + 8);
                if (!allZero(_mm_and_si128(_mm_or_si128(a0, a1), k16<0xFF80>()))) break;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(a0, a1));
                const __m128i a2 = loadUnits<BigEndian>(s + 16), a3 = loadUnits<BigEndian>(s + 24);
                if (!allZero(_mm_and_si128(_mm_or_si128(a2, a3), k16<0xFF80>()))) {
                    s += 16;
                    d += 16;
                    break;
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_packus_epi16(a2, a3));
#endif
                s += 32;
                d += 32;
            }
            i = static_cast<Qor32s>(s - src);
            o = static_cast<Qor32s>(d - dst);
            continue;
        }
#ifdef __AVX2__
        if (_mm256_testz_si256(x, k16x<0xF800>())) {
            encodeBlock2x(x, dst, o);
            i += 16;
            continue;
        }
        const __m256i top = _mm256_and_si256(x, k16x<0xF800>());
        const unsigned sur = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(top, k16x<0xD800>())));
        if (sur == 0) {
            const __m256i lt800 = _mm256_cmpeq_epi16(top, _mm256_setzero_si256());
            if (_mm256_testz_si256(lt800, lt800)) encodeBlock3x(x, dst, o);
            else encodeBlockx(x, lt800, dst, o);
            i += 16;
            continue;
        }
        if (sur == 0xFFFFFFFFu && encodePairsx(x, dst, o)) {
            // eight pairs (emoji and other text beyond the first plane): so
            // are the blocks after them, as a rule
            i += 16;
            while (n - i >= 32 && cap - o >= 112 && encodePairsx(loadUnitsx<BigEndian>(src + i), dst, o)) i += 16;
            continue;
        }
        const __m128i lt800a = _mm256_castsi256_si128(_mm256_cmpeq_epi16(top, _mm256_setzero_si256()));
        const bool firstHasSurrogate = (sur & 0xFFFF) != 0;
#else
        if (allZero(_mm_and_si128(_mm_or_si128(x0, x1), k16<0xF800>()))) {
            encodeBlock2(x0, dst, o);
            encodeBlock2(x1, dst, o);
            i += 16;
            continue;
        }
        const __m128i top0 = _mm_and_si128(x0, k16<0xF800>()), top1 = _mm_and_si128(x1, k16<0xF800>());
        const __m128i lt800a = _mm_cmpeq_epi16(top0, _mm_setzero_si128());
        const __m128i lt800b = _mm_cmpeq_epi16(top1, _mm_setzero_si128());
        const __m128i sur0 = _mm_cmpeq_epi16(top0, k16<0xD800>()), sur1 = _mm_cmpeq_epi16(top1, k16<0xD800>());
        {
            // ASCII and three-byte forms only (CJK text and its markup)
            const __m128i ascii0 = _mm_cmpeq_epi16(_mm_and_si128(x0, k16<0xFF80>()), _mm_setzero_si128());
            const __m128i ascii1 = _mm_cmpeq_epi16(_mm_and_si128(x1, k16<0xFF80>()), _mm_setzero_si128());
            const __m128i other = _mm_packs_epi16(_mm_or_si128(_mm_andnot_si128(ascii0, lt800a), sur0),
                                                  _mm_or_si128(_mm_andnot_si128(ascii1, lt800b), sur1));
            if (_mm_movemask_epi8(other) == 0) {
                encodeBlock13(x0, x1, static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii0, ascii1))), dst, o);
                i += 16;
                continue;
            }
        }
        // bits 0..7: surrogates among the first 8 units, 8..15: the second
        const unsigned sur = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(sur0, sur1)));
        if (sur == 0) {
            encodeBlock(x0, lt800a, dst, o);
            encodeBlock(x1, lt800b, dst, o);
            i += 16;
            continue;
        }
        if (sur == 0xFFFF && isPairs(x0) && isPairs(x1)) {
            // sixteen units of surrogate pairs (emoji and other text beyond
            // the first plane): so are the blocks after them, as a rule
            do {
                encodePairs(x0, dst, o);
                encodePairs(x1, dst, o);
                i += 16;
                if (n - i < 32 || cap - o < 112) break;
                x0 = loadUnits<BigEndian>(src + i);
                x1 = loadUnits<BigEndian>(src + i + 8);
            } while (isPairs(x0) && isPairs(x1));
            continue;
        }
        const bool firstHasSurrogate = (sur & 0xFF) != 0;
#endif
        if (!firstHasSurrogate) {
            encodeBlock(x0, lt800a, dst, o);
            i += 8;
        } else if (encodePairs(x0, dst, o)) {
            i += 8;
        } else {
            // another mix with surrogates among the first 8: code points one
            // at a time up to the end of the half (a pair may take one unit
            // more)
            const Qor32s stop = i + 8;
            while (i < stop) {
                if (!step<BigEndian>(src, n, dst, cap, i, o)) goto done;
            }
            continue;
        }
        // the second half, if it is four pairs (else the next block starts
        // there)
        if (encodePairs(x1, dst, o)) i += 8;
    }
    while (i < n && o < cap) {
        if (n - i >= 8 && cap - o >= 8) {
            // a block of 8 ASCII units
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i high = _mm_set1_epi16(static_cast<short>(BigEndian ? 0x80FF : 0xFF80));
            if (allZero(_mm_and_si128(x, high))) {
                if (BigEndian) x = _mm_srli_epi16(x, 8);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + o), _mm_packus_epi16(x, x));
                i += 8;
                o += 8;
                continue;
            }
        }
        if (!step<BigEndian>(src, n, dst, cap, i, o)) break;
    }
done:
    *consumed = i;
    *written = o;
}

} // namespace

void ownConvertUTF_16u8u(const Qor16u* src, Qor32s srcLen, Qor8u* dst, Qor32s dstCap, bool bigEndian,
                         Qor32s* consumed, Qor32s* written)
{
    if (bigEndian)
        convertVector<true>(src, srcLen, dst, dstCap, consumed, written);
    else
        convertVector<false>(src, srcLen, dst, dstCap, consumed, written);
}

void ownConvertUTF_16u8u_scalar(const Qor16u* src, Qor32s srcLen, Qor8u* dst, Qor32s dstCap, bool bigEndian,
                                Qor32s* consumed, Qor32s* written)
{
    if (bigEndian)
        convertScalar<true>(src, srcLen, dst, dstCap, consumed, written);
    else
        convertScalar<false>(src, srcLen, dst, dstCap, consumed, written);
}

QORCH_FUNC(QorStatus) qorsConvertUTF_16u8u(const Qor16u* src, Qor32s* srcLen, Qor8u* dst, Qor32s* dstLen, Qor32s bigEndian)
{
    return ownConvertUTF_checked<Qor16u, Qor8u, ownConvertUTF_16u8u>(src, srcLen, dst, dstLen, bigEndian);
}
