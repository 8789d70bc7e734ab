// fuzz/utf16_to_utf8.cpp - qorsConvertUTF_16u8u on arbitrary units: the
// first two bytes choose the destination capacity, the byte order and an
// odd source address, the rest is the source (in a block that ends right
// after it, so AddressSanitizer sees any read past it). The result must
// match the scalar twin, report consistent counts, and leave the canary
// after the capacity untouched.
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
    const size_t shift = (data[0] & 4) ? 1 : 0;
    const Qor32s n = static_cast<Qor32s>((size - 2) / 2);
    const Qor32s cap = (data[0] & 2) ? data[1] % 9 : static_cast<Qor32s>((static_cast<uint64_t>(data[1]) * (3 * n + 1)) / 128);
    std::vector<Qor8u> block(2 * static_cast<size_t>(n) + shift);
    if (block.empty()) block.reserve(1); // a valid address for an empty source
    if (n > 0) std::memcpy(block.data() + shift, data + 2, 2 * static_cast<size_t>(n));
    const Qor16u* src = reinterpret_cast<const Qor16u*>(block.data() + shift);
    const size_t canary = 32;
    std::vector<Qor8u> dst(static_cast<size_t>(cap) + canary, 0xA5), twin(static_cast<size_t>(cap) + 1);

    Qor32s srcLen = n, dstLen = cap;
    if (qorsConvertUTF_16u8u(src, &srcLen, dst.data(), &dstLen, bigEndian) != qorStsOk) std::abort();
    if (srcLen < 0 || srcLen > n || dstLen < 0 || dstLen > cap) std::abort();
    if (srcLen < n && dstLen + 4 <= cap) std::abort();
    for (size_t i = static_cast<size_t>(cap); i < dst.size(); ++i) {
        if (dst[i] != 0xA5) std::abort();
    }
    Qor32s consumed = -1, written = -1;
    ownConvertUTF_16u8u_scalar(src, n, twin.data(), cap, bigEndian, &consumed, &written);
    if (consumed != srcLen || written != dstLen) std::abort();
    if (dstLen > 0 && std::memcmp(twin.data(), dst.data(), static_cast<size_t>(dstLen)) != 0) std::abort();
    if (dstLen > 3 * srcLen) std::abort();
    return 0;
}
