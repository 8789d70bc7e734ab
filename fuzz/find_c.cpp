// fuzz/find_c.cpp - character search on arbitrary units: every vector kernel
// (FindC, FindRevC, FindCAny, FindRevCAny for 8 and 16 bits) against its
// scalar twin, and the exported functions (FindC_Z included) against the
// kernels. The first byte chooses the unit width and the source's offset
// from a 16-byte boundary, the second the set length; then come the set and
// the source. The source is placed once against the upper guard page and
// once against the lower one, so a read past either end crashes.
#include "qorch.h"
#include "search/find_c.h"
#include "support/guard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void require(bool ok)
{
    if (!ok) std::abort();
}

template <typename T>
struct Api;

template <>
struct Api<Qor8u> {
    using T = Qor8u;
    static Qor32s fwd(const T* s, Qor32s n, T v) { return ownFindC_8u_sse2(s, n, v); }
    static Qor32s fwdTwin(const T* s, Qor32s n, T v) { return ownFindC_8u_scalar(s, n, v); }
    static Qor32s rev(const T* s, Qor32s n, T v) { return ownFindRevC_8u_sse2(s, n, v); }
    static Qor32s revTwin(const T* s, Qor32s n, T v) { return ownFindRevC_8u_scalar(s, n, v); }
    static Qor32s any(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_8u_ssse3(s, n, a, m); }
    static Qor32s anyTwin(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_8u_scalar(s, n, a, m); }
    static Qor32s revAny(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_8u_ssse3(s, n, a, m); }
    static Qor32s revAnyTwin(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_8u_scalar(s, n, a, m); }
    static QorStatus fwdApi(const T* s, Qor32s n, T v, Qor32s* p) { return qorsFindC_8u(s, n, v, p); }
    static QorStatus revApi(const T* s, Qor32s n, T v, Qor32s* p) { return qorsFindRevC_8u(s, n, v, p); }
    static QorStatus zApi(const T* s, T v, Qor32s* p) { return qorsFindC_Z_8u(s, v, p); }
    static QorStatus anyApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindCAny_8u(s, n, a, m, p); }
    static QorStatus revAnyApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindRevCAny_8u(s, n, a, m, p); }
};

template <>
struct Api<Qor16u> {
    using T = Qor16u;
    static Qor32s fwd(const T* s, Qor32s n, T v) { return ownFindC_16u_sse2(s, n, v); }
    static Qor32s fwdTwin(const T* s, Qor32s n, T v) { return ownFindC_16u_scalar(s, n, v); }
    static Qor32s rev(const T* s, Qor32s n, T v) { return ownFindRevC_16u_sse2(s, n, v); }
    static Qor32s revTwin(const T* s, Qor32s n, T v) { return ownFindRevC_16u_scalar(s, n, v); }
    static Qor32s any(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_16u_ssse3(s, n, a, m); }
    static Qor32s anyTwin(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindCAny_16u_scalar(s, n, a, m); }
    static Qor32s revAny(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_16u_ssse3(s, n, a, m); }
    static Qor32s revAnyTwin(const T* s, Qor32s n, const T* a, Qor32s m) { return ownFindRevCAny_16u_scalar(s, n, a, m); }
    static QorStatus fwdApi(const T* s, Qor32s n, T v, Qor32s* p) { return qorsFindC_16u(s, n, v, p); }
    static QorStatus revApi(const T* s, Qor32s n, T v, Qor32s* p) { return qorsFindRevC_16u(s, n, v, p); }
    static QorStatus zApi(const T* s, T v, Qor32s* p) { return qorsFindC_Z_16u(s, v, p); }
    static QorStatus anyApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindCAny_16u(s, n, a, m, p); }
    static QorStatus revAnyApi(const T* s, Qor32s n, const T* a, Qor32s m, Qor32s* p) { return qorsFindRevCAny_16u(s, n, a, m, p); }
};

template <typename T>
void checkAll(const T* src, Qor32s n, const T* set, Qor32s m)
{
    using A = Api<T>;
    Qor32s pos = -2;
    // Single units: the set's first unit, or the source's last, or 0.
    T lastUnit = 1;
    if (n > 0) std::memcpy(&lastUnit, reinterpret_cast<const unsigned char*>(src) + (n - 1) * sizeof(T), sizeof(T));
    const T probes[3] = {m > 0 ? set[0] : T(0), lastUnit, T(0)};
    for (T v : probes) {
        const Qor32s first = A::fwdTwin(src, n, v), last = A::revTwin(src, n, v);
        require(A::fwd(src, n, v) == first);
        require(A::rev(src, n, v) == last);
        require(A::fwdApi(src, n, v, &pos) == qorStsOk && pos == first);
        require(A::revApi(src, n, v, &pos) == qorStsOk && pos == last);
        require((first < 0) == (last < 0) && first <= last);
    }
    const Qor32s firstAny = A::anyTwin(src, n, set, m), lastAny = A::revAnyTwin(src, n, set, m);
    require(A::any(src, n, set, m) == firstAny);
    require(A::revAny(src, n, set, m) == lastAny);
    require(A::anyApi(src, n, set, m, &pos) == qorStsOk && pos == firstAny);
    require(A::revAnyApi(src, n, set, m, &pos) == qorStsOk && pos == lastAny);
}

template <typename T>
void run(const uint8_t* data, size_t size, size_t offset, Qor32s setLen)
{
    const size_t units = size / sizeof(T);
    const Qor32s m = static_cast<Qor32s>(std::min<size_t>(setLen, units));
    const Qor32s n = static_cast<Qor32s>(units - m);
    std::vector<T> set(m + 1), src(n + 1);
    std::memcpy(set.data(), data, m * sizeof(T));
    std::memcpy(src.data(), data + m * sizeof(T), n * sizeof(T));

    qortest::GuardedRegion setRegion(m * sizeof(T) + 16), srcRegion((n + 1) * sizeof(T) + 32);
    T* guardedSet = setRegion.endAtAs<T>(m);
    std::memcpy(guardedSet, set.data(), m * sizeof(T));
    // Against the upper guard (the length sets the start's alignment), then
    // offset bytes above the lower guard.
    const size_t bytes = n * sizeof(T);
    T* high = srcRegion.endAtAs<T>(n);
    std::memcpy(high, src.data(), bytes);
    checkAll<T>(high, n, guardedSet, m);
    T* low = srcRegion.startAtAs<T>(offset);
    std::memcpy(low, src.data(), bytes);
    checkAll<T>(low, n, guardedSet, m);

    // The zero-terminated form: the source with a terminator after it,
    // ending at the upper guard.
    T* z = srcRegion.endAtAs<T>(n + 1);
    std::memcpy(z, src.data(), bytes);
    z[n] = 0;
    Qor32s zeroAt = 0;
    while (z[zeroAt] != 0) ++zeroAt;
    for (T v : {m > 0 ? guardedSet[0] : T(1), T(0)}) {
        Qor32s pos = -2;
        require(Api<T>::zApi(z, v, &pos) == qorStsOk);
        require(pos == (v == 0 ? -1 : Api<T>::fwdTwin(z, zeroAt, v)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 16384) return 0;
    const bool wide = data[0] & 1;
    const size_t offset = (data[0] >> 1) & 15;
    const Qor32s setLen = data[1] == 255 ? 4096 : data[1];  // 255: a large set, as far as the input goes
    if (wide) run<Qor16u>(data + 2, size - 2, offset, setLen);
    else run<Qor8u>(data + 2, size - 2, offset, setLen);
    return 0;
}
