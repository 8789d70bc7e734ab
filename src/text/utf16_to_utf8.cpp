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
 * Kernel: runs of ASCII units go 8 at a time (one 16-byte load, one 8-byte
 * store) while 8 units and 8 bytes of room remain; other code points are
 * encoded one at a time with the rules of the scalar twin. No load reaches
 * past the source and no store past the capacity.
 */
#include "core/internal.h"
#include "text/units.h"
#include "text/utf.h"

#include <emmintrin.h>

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

template <bool BigEndian>
void convertVector(const Qor16u* src, Qor32s n, Qor8u* dst, Qor32s cap, Qor32s* consumed, Qor32s* written)
{
    Qor32s i = 0, o = 0;
    const __m128i high = _mm_set1_epi16(static_cast<short>(BigEndian ? 0x80FF : 0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (i < n && o < cap) {
        if (n - i >= 8 && cap - o >= 8) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(x, high), zero)));
            if (m == 0xFFFF) {
                if (BigEndian) x = _mm_srli_epi16(x, 8);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + o), _mm_packus_epi16(x, x));
                i += 8;
                o += 8;
                continue;
            }
            // the ASCII units before the first other one, then that code point
            for (Qor32s t = static_cast<Qor32s>(__builtin_ctz(~m & 0xFFFF)) / 2; t > 0; --t) {
                dst[o++] = static_cast<Qor8u>(get<BigEndian>(src + i++));
            }
            while (i < n && o < cap && get<BigEndian>(src + i) >= 0x80) {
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
    if (src == nullptr || srcLen == nullptr || dst == nullptr || dstLen == nullptr) return qorStsNullPtr;
    const Qor32s n = *srcLen > 0 ? *srcLen : 0;
    const Qor32s cap = *dstLen > 0 ? *dstLen : 0;
    Qor32s consumed = 0, written = 0;
    ownConvertUTF_16u8u(src, n, dst, cap, bigEndian != 0, &consumed, &written);
    *srcLen = consumed;
    *dstLen = written;
    return qorStsOk;
}
