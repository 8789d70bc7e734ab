/*
 * fuzz/edit.cpp - splitting and trimming against plain references, with
 * every output in a heap block of exactly its capacity so that
 * AddressSanitizer reports a write past a slot or a destination:
 * qorsSplitC_8u_D2L, qorsSplitC_16u_D2L, qorsTrimC_*, qorsTrimCAny_*,
 * qorsTrimStartCAny_*, qorsTrimEndCAny_* and the trim kernels beside their
 * scalar twins; also qorsReplaceC_* in place against out of place.
 *
 * Input: byte 0 flags (bit 0: 16-bit units; bit 1: 16-bit strings at odd
 * addresses), byte 1 the delimiter / trimmed unit (low byte; 16-bit: the
 * high byte is byte 2), byte 3 the slot count (1 to 32), byte 4 the set
 * length, then one capacity byte per slot (0 to 63), then the set, then the
 * source. Inputs over 16 KiB are rejected.
 */
#include "qorch.h"
#include "edit/edit_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

// An exact-size heap block of `bytes` bytes starting `shift` bytes in.
struct Block {
    Block(const void* data, size_t bytes, size_t shift)
        : mem(new Qor8u[bytes + shift + (bytes + shift == 0 ? 1 : 0)])
    {
        if (bytes && data != nullptr) std::memcpy(mem.get() + shift, data, bytes);
        at = mem.get() + shift;
    }
    std::unique_ptr<Qor8u[]> mem;
    Qor8u* at;
};

// Equal units, for counts that may be 0 (with a null vector data()).
template <typename T>
bool sameUnits(const Qor8u* got, const std::vector<T>& src, size_t from, size_t count)
{
    return count == 0 || std::memcmp(got, src.data() + from, count * sizeof(T)) == 0;
}

template <typename T>
T unitAt(const Qor8u* p, size_t i)
{
    T v;
    std::memcpy(&v, p + i * sizeof(T), sizeof(T));
    return v;
}

struct Api8 {
    using T = Qor8u;
    static constexpr auto split = qorsSplitC_8u_D2L;
    static constexpr auto trimC = qorsTrimC_8u;
    static constexpr auto trimCI = qorsTrimC_8u_I;
    static constexpr auto both = qorsTrimCAny_8u;
    static constexpr auto start = qorsTrimStartCAny_8u;
    static constexpr auto end = qorsTrimEndCAny_8u;
    static constexpr auto span = ownTrimCAny_8u_sse2;
    static constexpr auto spanScalar = ownTrimCAny_8u_scalar;
    static constexpr auto replace = qorsReplaceC_8u;
};

struct Api16 {
    using T = Qor16u;
    static constexpr auto split = qorsSplitC_16u_D2L;
    static constexpr auto trimC = qorsTrimC_16u;
    static constexpr auto trimCI = qorsTrimC_16u_I;
    static constexpr auto both = qorsTrimCAny_16u;
    static constexpr auto start = qorsTrimStartCAny_16u;
    static constexpr auto end = qorsTrimEndCAny_16u;
    static constexpr auto span = ownTrimCAny_16u_sse2;
    static constexpr auto spanScalar = ownTrimCAny_16u_scalar;
    static constexpr auto replace = qorsReplaceC_16u;
};

// Split: the plain rule over the source units, slot by slot.
template <typename A>
void runSplit(const std::vector<typename A::T>& src, typename A::T delim, const std::vector<Qor32s>& caps, size_t shift)
{
    using T = typename A::T;
    // The source stays at an even address: the delimiter search is not
    // this target's concern; the slots take the odd placement.
    Block s(src.data(), src.size() * sizeof(T), 0);
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<T*> slots;
    for (Qor32s c : caps) {
        blocks.push_back(std::make_unique<Block>(nullptr, size_t(c) * sizeof(T), shift));
        slots.push_back(reinterpret_cast<T*>(blocks.back()->at));
    }
    std::vector<Qor32s> lens = caps;
    Qor32s num = Qor32s(caps.size());
    const QorStatus st = A::split(reinterpret_cast<const T*>(s.at), Qor32s(src.size()), delim, slots.data(), lens.data(), &num);

    // Reference tokens.
    std::vector<std::vector<T>> tokens;
    if (!src.empty()) {
        std::vector<T> cur;
        for (T u : src) {
            if (u == delim) { tokens.push_back(cur); cur.clear(); }
            else cur.push_back(u);
        }
        if (src.back() != delim) tokens.push_back(cur);
    }
    const size_t used = std::min(tokens.size(), caps.size());
    bool cut = false;
    check(num == Qor32s(used));
    for (size_t i = 0; i < used; ++i) {
        const size_t want = std::min(tokens[i].size(), size_t(caps[i]));
        cut |= want < tokens[i].size();
        check(lens[i] == Qor32s(want));
        for (size_t j = 0; j < want; ++j) check(unitAt<T>(blocks[i]->at, j) == tokens[i][j]);
    }
    for (size_t i = used; i < caps.size(); ++i) check(lens[i] == caps[i]);
    const QorStatus want = tokens.size() > caps.size() ? qorStsMoreTokens : cut ? qorStsTruncated : qorStsOk;
    check(st == want);
}

// Trims: every form against the plain rule.
template <typename A>
void runTrim(const std::vector<typename A::T>& src, const std::vector<typename A::T>& set, typename A::T c, size_t shift)
{
    using T = typename A::T;
    const size_t n = src.size();
    Block s(src.data(), n * sizeof(T), shift), t(set.data(), set.size() * sizeof(T), shift);
    const T* ps = reinterpret_cast<const T*>(s.at);
    const T* pt = reinterpret_cast<const T*>(t.at);
    auto in = [&](T u) { return std::find(set.begin(), set.end(), u) != set.end(); };
    size_t b = 0, e = n;
    while (b < n && in(src[b])) ++b;
    while (e > 0 && in(src[e - 1])) --e;
    struct Want { size_t start, len; } wants[3] = {
        {b < e ? b : 0, b < e ? e - b : 0},  // both ends
        {b < n ? b : 0, n - b},               // start only
        {0, e},                               // end only
    };
    const OwnTrimEnds ends[3] = {ownTrimBoth, ownTrimStart, ownTrimEnd};
    QorStatus(QOR_STDCALL * fns[3])(const T*, Qor32s, const T*, Qor32s, T*, Qor32s*) = {A::both, A::start, A::end};
    for (int k = 0; k < 3; ++k) {
        Block d(nullptr, n * sizeof(T), shift);
        Qor32s len = -1;
        check(fns[k](ps, Qor32s(n), pt, Qor32s(set.size()), reinterpret_cast<T*>(d.at), &len) == qorStsOk);
        check(len == Qor32s(wants[k].len));
        check(sameUnits(d.at, src, wants[k].start, wants[k].len));
        Qor32s st = -1, ln = -1, st2 = -1, ln2 = -1;
        A::span(ps, Qor32s(n), pt, Qor32s(set.size()), ends[k], &st, &ln);
        A::spanScalar(ps, Qor32s(n), pt, Qor32s(set.size()), ends[k], &st2, &ln2);
        check(ln == Qor32s(wants[k].len) && ln2 == ln);
        if (ln > 0) check(st == Qor32s(wants[k].start) && st2 == st);
    }
    // One unit, out of place and in place.
    b = 0;
    e = n;
    while (b < n && src[b] == c) ++b;
    while (e > b && src[e - 1] == c) --e;
    Block d(nullptr, n * sizeof(T), shift);
    Qor32s len = -1;
    check(A::trimC(ps, Qor32s(n), c, reinterpret_cast<T*>(d.at), &len) == qorStsOk);
    check(len == Qor32s(e - b) && sameUnits(d.at, src, b, e - b));
    Block io(src.data(), n * sizeof(T), shift);
    len = Qor32s(n);
    check(A::trimCI(reinterpret_cast<T*>(io.at), &len, c) == qorStsOk);
    check(len == Qor32s(e - b) && sameUnits(io.at, src, b, e - b));
}

// Replacement in place equals replacement out of place.
template <typename A>
void runReplace(const std::vector<typename A::T>& src, typename A::T oldVal, typename A::T newVal, size_t shift)
{
    using T = typename A::T;
    const size_t n = src.size();
    Block s(src.data(), n * sizeof(T), shift), d(nullptr, n * sizeof(T), shift), io(src.data(), n * sizeof(T), shift);
    check(A::replace(reinterpret_cast<const T*>(s.at), reinterpret_cast<T*>(d.at), Qor32s(n), oldVal, newVal) == qorStsOk);
    check(A::replace(reinterpret_cast<T*>(io.at), reinterpret_cast<T*>(io.at), Qor32s(n), oldVal, newVal) == qorStsOk);
    for (size_t i = 0; i < n; ++i) {
        const T want = src[i] == oldVal ? newVal : src[i];
        check(unitAt<T>(d.at, i) == want && unitAt<T>(io.at, i) == want);
    }
}

template <typename A>
void runAll(const uint8_t* data, size_t size, size_t shift)
{
    using T = typename A::T;
    const T delim = static_cast<T>(sizeof(T) == 1 ? data[1] : data[1] | data[2] << 8);
    const size_t slotCount = 1 + data[3] % 32;
    size_t setLen = data[4];
    size_t at = 5;
    if (size < at + slotCount) return;
    std::vector<Qor32s> caps;
    for (size_t i = 0; i < slotCount; ++i) caps.push_back(data[at + i] % 64);
    at += slotCount;
    const size_t restUnits = (size - at) / sizeof(T);
    setLen = std::min(setLen, restUnits);
    std::vector<T> set(setLen), src(restUnits - setLen);
    for (size_t i = 0; i < setLen; ++i) set[i] = unitAt<T>(data + at, i);
    for (size_t i = 0; i < src.size(); ++i) src[i] = unitAt<T>(data + at, setLen + i);
    runSplit<A>(src, delim, caps, shift);
    runTrim<A>(src, set, delim, shift);
    runReplace<A>(src, delim, static_cast<T>(~delim), shift);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > 16 * 1024) return 0;
    if (data[0] & 1) runAll<Api16>(data, size, (data[0] >> 1) & 1);
    else runAll<Api8>(data, size, 0);
    return 0;
}
