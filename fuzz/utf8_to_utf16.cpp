// fuzz/utf8_to_utf16.cpp - qorsConvertUTF_8u16u on arbitrary bytes: the
// first two bytes choose the destination capacity and the byte order, the
// rest is the source (copied to a block of exactly its size, so AddressSanitizer
// sees any read past it). The result must match the scalar twin, report
// consistent counts, and leave the canary after the capacity untouched.
#include "qorch.h"
#include "text/utf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 16384) return 0;
    const bool bigEndian = data[0] & 1;
    const Qor32s n = static_cast<Qor32s>(size - 2);
    // capacity: small ones often, otherwise up to what the source can need
    const Qor32s cap = (data[0] & 2) ? data[1] % 9 : static_cast<Qor32s>((static_cast<uint64_t>(data[1]) * (n + 1)) / 128);
    // never empty, so that an empty source still has a valid address
    std::vector<Qor8u> src(data + 2, data + size);
    if (src.empty()) src.reserve(1);
    const size_t canary = 32;
    std::vector<Qor16u> dst(static_cast<size_t>(cap) + canary, 0xA5A5), twin(static_cast<size_t>(cap) + 1);

    Qor32s srcLen = n, dstLen = cap;
    if (qorsConvertUTF_8u16u(src.data(), &srcLen, dst.data(), &dstLen, bigEndian) != qorStsOk) std::abort();
    if (srcLen < 0 || srcLen > n || dstLen < 0 || dstLen > cap) std::abort();
    if (srcLen < n && dstLen + 2 <= cap) std::abort(); // stopped with room for any code point
    for (size_t i = static_cast<size_t>(cap); i < dst.size(); ++i) {
        if (dst[i] != 0xA5A5) std::abort();
    }
    Qor32s consumed = -1, written = -1;
    ownConvertUTF_8u16u_scalar(src.data(), n, twin.data(), cap, bigEndian, &consumed, &written);
    if (consumed != srcLen || written != dstLen) std::abort();
    if (dstLen > 0 && std::memcmp(twin.data(), dst.data(), 2 * static_cast<size_t>(dstLen)) != 0) std::abort();
    // every unit comes from at least one byte, at most two units from four
    if (dstLen > srcLen) std::abort();
    return 0;
}
