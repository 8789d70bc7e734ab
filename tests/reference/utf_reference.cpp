/* utf_reference.cpp - see utf_reference.h. */
#include "reference/utf_reference.h"

namespace qorref {

// Converts between UTF-8 and UTF-16 one code point at a time until the source ends or the next
// code point does not fit. Both directions empty out first and count source and output units
// separately, so consumed never stops inside a sequence that was recognised as whole. Ill-formed
// input is carried through: a bad UTF-8 byte becomes a unit of the same value, and an unpaired
// surrogate becomes three bytes.
Converted utf8To16(const Qor8u* src, Qor32s n, std::vector<Qor16u>& out, Qor32s cap)
{
    out.clear();
    Converted r;
    if (n < 0) n = 0;
    if (cap < 0) cap = 0;
    Qor32s i = 0;
    while (i < n && static_cast<Qor32s>(out.size()) < cap) {
        const Qor32u b = src[i];
        // how many continuation bytes the lead asks for, -1 for none possible
        int k = b < 0x80 ? 0 : b < 0xC0 ? -1 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : b < 0xFE ? 5 : -1;
        Qor32u v = b;
        int used = 1;
        if (k > 0) {
            bool ok = i + k < n;
            // Keeps the payload bits of the lead. For E2 82 AC, k is 2, the mask 0x0F, and the
            // value grows from 2 to 0x82 to 0x20AC.
            Qor32u value = b & (0x7Fu >> (k + 1));
            for (int j = 1; ok && j <= k; ++j) {
                if ((src[i + j] & 0xC0) != 0x80) ok = false;
                else value = (value << 6) | (src[i + j] & 0x3F);
            }
            if (ok) {
                // shortest form: the number of bytes the value needs
                const int need = value < 0x80 ? 0 : value < 0x800 ? 1 : value < 0x10000 ? 2 : value < 0x200000 ? 3
                                 : value < 0x4000000 ? 4 : 5;
                // Rejects over-long forms: C0 80 gives value 0, which needs no continuation byte,
                // so only C0 is taken, as 0xC0. Surrogate values pass.
                if (need == k && value <= 0x10FFFF) {
                    v = value;
                    used = k + 1;
                }
            }
        }
        if (v >= 0x10000) {
            // A pair is never split; leaving before i advances keeps this sequence out of
            // consumed.
            if (cap - static_cast<Qor32s>(out.size()) < 2) break;
            // For 0x1F600 the offset is 0xF600, giving D83D and DE00.
            out.push_back(static_cast<Qor16u>(0xD800 + ((v - 0x10000) >> 10)));
            out.push_back(static_cast<Qor16u>(0xDC00 + ((v - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<Qor16u>(v));
        }
        i += used;
    }
    r.consumed = i;
    r.written = static_cast<Qor32s>(out.size());
    return r;
}

Converted utf16To8(const Qor16u* src, Qor32s n, std::vector<Qor8u>& out, Qor32s cap)
{
    out.clear();
    Converted r;
    if (n < 0) n = 0;
    if (cap < 0) cap = 0;
    Qor32s i = 0;
    while (i < n && static_cast<Qor32s>(out.size()) < cap) {
        Qor32u v = src[i];
        int used = 1;
        // A high surrogate at the end of the source, or without a low one after it, stays a single
        // unit.
        if (v >= 0xD800 && v < 0xDC00 && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] < 0xE000) {
            v = 0x10000 + ((v - 0xD800) << 10) + (src[i + 1] - 0xDC00u);
            used = 2;
        }
        std::vector<Qor8u> bytes;
        if (v < 0x80) {
            bytes = {static_cast<Qor8u>(v)};
        } else if (v < 0x800) {
            bytes = {static_cast<Qor8u>(0xC0 + (v >> 6)), static_cast<Qor8u>(0x80 + (v & 63))};
        } else if (v < 0x10000) {
            bytes = {static_cast<Qor8u>(0xE0 + (v >> 12)), static_cast<Qor8u>(0x80 + ((v >> 6) & 63)),
                     static_cast<Qor8u>(0x80 + (v & 63))};
        } else {
            bytes = {static_cast<Qor8u>(0xF0 + (v >> 18)), static_cast<Qor8u>(0x80 + ((v >> 12) & 63)),
                     static_cast<Qor8u>(0x80 + ((v >> 6) & 63)), static_cast<Qor8u>(0x80 + (v & 63))};
        }
        // A sequence is written whole or not at all, so output may end short of cap.
        if (static_cast<Qor32s>(bytes.size()) > cap - static_cast<Qor32s>(out.size())) break;
        out.insert(out.end(), bytes.begin(), bytes.end());
        i += used;
    }
    r.consumed = i;
    r.written = static_cast<Qor32s>(out.size());
    return r;
}

} // namespace qorref
