// Fuzz target for qorsRegExpFind_8u / ownRegExpFind_8u: a random pattern
// and subject. Any status is allowed but a crash; the subject lies against
// an inaccessible page (after it or before it), so a read outside it
// crashes; every record must lie inside the subject, records past the
// count must stay untouched, and the search with shortcuts must give the
// records of the plain walk whenever the plain walk succeeds.
//
// Input: byte 0 = option bits (1 g, 2 i, 4 m, 8 s, 16 x, 32 format 0,
// 64 subject after the lower guard, 128 wholeMatch); byte 1 = capacity - 1
// (mod 32); then the pattern up to the first zero byte; the rest is the
// subject.
#include "qorch.h"
#include "regexp/driver.h"
#include "regexp/matcher.h"
#include "support/guard.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxInput = 16 * 1024;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Outcome {
    QorStatus status;
    Qor32s count;
    std::vector<QorsRegExpMatch> recs;
};

Outcome search(QorsRegExp* re, const Qor8u* src, Qor32s len, Qor32s capacity, Qor32s whole, bool plain)
{
    Outcome o;
    const QorsRegExpMatch canary{reinterpret_cast<const Qor8u*>(uintptr_t{0x11}), 0x7A7A7A7A};
    o.recs.assign(static_cast<size_t>(capacity) + 1, canary);
    o.count = capacity;
    ownRegExpSetPlain(plain);
    o.status = ownRegExpFind_8u(src, len, re, o.recs.data(), &o.count, whole);
    ownRegExpSetPlain(false);
    check(o.status == qorStsOk || o.status == qorStsRegExpMatchLimit);
    check(o.recs[static_cast<size_t>(capacity)].length == canary.length);
    if (o.status == qorStsOk) {
        check(o.count >= 0 && o.count <= capacity);
        for (Qor32s i = 0; i < o.count; ++i) {
            const QorsRegExpMatch& m = o.recs[static_cast<size_t>(i)];
            if (m.length == -1) {
                check(m.start == nullptr);
                continue;
            }
            check(m.length >= 0 && m.start >= src && m.start + m.length <= src + len);
        }
        for (Qor32s i = o.count; i < capacity; ++i)
            check(o.recs[static_cast<size_t>(i)].length == canary.length);
    } else {
        check(o.count == capacity);  /* not written */
    }
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > kMaxInput)
        return 0;
    const Qor8u mode = data[0];
    const Qor32s capacity = 1 + data[1] % 32;
    const Qor8u* rest = data + 2;
    const size_t restLen = size - 2;
    const Qor8u* zero = static_cast<const Qor8u*>(std::memchr(rest, 0, restLen));
    const size_t patLen = zero ? static_cast<size_t>(zero - rest) : restLen;
    const std::string pattern(reinterpret_cast<const char*>(rest), patLen);
    const Qor8u* subj = zero ? zero + 1 : rest + restLen;
    const size_t subjLen = static_cast<size_t>(rest + restLen - subj);

    std::string options;
    if (mode & 1) options += 'g';
    if (mode & 2) options += 'i';
    if (mode & 4) options += 'm';
    if (mode & 8) options += 's';
    if (mode & 16) options += 'x';
    Qor32s objSize = 0;
    check(qorsRegExpGetSize(pattern.c_str(), &objSize) == qorStsOk);
    std::vector<Qor8u> object(static_cast<size_t>(objSize) + 16);
    auto* re = reinterpret_cast<QorsRegExp*>((reinterpret_cast<uintptr_t>(object.data()) + 15) & ~uintptr_t{15});
    Qor32s err = 0;
    if (qorsRegExpInit(pattern.c_str(), options.c_str(), re, &err) != qorStsOk)
        return 0;
    qorsRegExpSetFormat((mode & 32) ? 0 : 1, re);
    qorsRegExpSetMatchLimit(20000, re);

    qortest::GuardedRegion region(subjLen + 1);
    Qor8u* src = (mode & 64) ? region.startAt() : region.endAt(subjLen);
    if (subjLen)
        std::memcpy(src, subj, subjLen);
    const Qor32s whole = (mode & 128) ? 1 : 0;
    const Outcome plain = search(re, src, static_cast<Qor32s>(subjLen), capacity, whole, true);
    const Outcome fast = search(re, src, static_cast<Qor32s>(subjLen), capacity, whole, false);
    if (plain.status == qorStsOk) {
        check(fast.status == qorStsOk && fast.count == plain.count);
        for (Qor32s i = 0; i < plain.count; ++i) {
            check(fast.recs[static_cast<size_t>(i)].start == plain.recs[static_cast<size_t>(i)].start);
            check(fast.recs[static_cast<size_t>(i)].length == plain.recs[static_cast<size_t>(i)].length);
        }
    }
    /* The exported entry point gives what the internal one does. */
    if (!whole) {
        std::vector<QorsRegExpMatch> recs(static_cast<size_t>(capacity));
        Qor32s n = capacity;
        const QorStatus st = qorsRegExpFind_8u(src, static_cast<Qor32s>(subjLen), re, recs.data(), &n);
        check(st == fast.status);
        if (st == qorStsOk)
            check(n == fast.count);
    }
    return 0;
}
