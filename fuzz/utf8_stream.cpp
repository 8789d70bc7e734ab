// fuzz/utf8_stream.cpp - qorch::Utf8ToUtf16Stream on arbitrary bytes cut
// into pieces: the first byte chooses the byte order and a seed for the
// piece lengths (1 to 8 bytes, or the rest), the remaining bytes are the
// input. The pieces, each in a block of exactly its size so that
// AddressSanitizer sees any read past it, then finish(), must give what one
// conversion of the whole input gives, and never hold more than 3 bytes.
#include "qorch.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384) return 0;
    const bool bigEndian = data[0] & 1;
    std::uint32_t seed = data[0] >> 1;
    const std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::u16string want = qorch::utf8_to_utf16(in, bigEndian);

    qorch::Utf8ToUtf16Stream stream(bigEndian);
    std::u16string got;
    for (std::size_t at = 0; at < in.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t len = (seed >> 16) % 9 == 8 ? in.size() - at : 1 + (seed >> 16) % 8;
        const std::size_t n = len < in.size() - at ? len : in.size() - at;
        const std::vector<char> piece(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + n));
        stream.convert(std::string_view(piece.data(), piece.size()), got);
        if (stream.pending() > 3) std::abort();
        at += n;
    }
    stream.finish(got);
    if (got != want || stream.pending() != 0) std::abort();
    return 0;
}
