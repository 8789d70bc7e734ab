/*
 * match_support.cpp - helpers of the matching tests (match_support.h).
 * Compiled into the regexp test program only.
 */
#include "match_support.h"

#include "regexp/driver.h"
#include "regexp/matcher.h"
#include "support/guard.h"

#include <cstring>
#include <sstream>

namespace qortest {

// The compiled object lives inside cp->storage, so cp->re is valid only as long as the returned
// CompiledPattern. Both library calls take C strings, so a NUL inside the pattern ends it there.
std::unique_ptr<CompiledPattern> compilePattern(const std::string& pattern, const std::string& options,
                                                size_t misalign)
{
    auto cp = std::make_unique<CompiledPattern>();
    Qor32s size = 0;
    // Any failure to get the size is reported as qorStsLength, and re is not set on this path.
    // Callers must check status before they use re.
    if (qorsRegExpGetSize(pattern.c_str(), &size) != qorStsOk) {
        cp->status = qorStsLength;
        return cp;
    }
    // Rounding up to a multiple of 16 can skip up to 15 bytes; the extra 16 cover that, and
    // misalign covers the shift added after it.
    cp->storage.assign(static_cast<size_t>(size) + 16 + misalign, 0);
    /* 16-byte alignment keeps 32-bit and 64-bit layouts alike. */
    auto base = reinterpret_cast<uintptr_t>(cp->storage.data());
    cp->re = reinterpret_cast<QorsRegExp*>(((base + 15) & ~uintptr_t{15}) + misalign);
    cp->status = qorsRegExpInit(pattern.c_str(), options.c_str(), cp->re, &cp->errOffset);
    return cp;
}

// These words open the expected results in the case files, so changing one breaks the comparisons.
// Statuses without a name appear as their number.
std::string statusName(QorStatus st)
{
    switch (st) {
    case qorStsOk: return "ok";
    case qorStsRegExpMatchLimit: return "limit";
    case qorStsRegExpBadObject: return "badobject";
    case qorStsNullPtr: return "nullptr";
    case qorStsLength: return "length";
    case qorStsSize: return "size";
    default: return std::to_string(st);
    }
}

// Gives for example "ok 2 0+3 -" for a match with one unset group. The count appears only on
// success; after a limit the records follow the status directly.
std::string FindResult::text() const
{
    std::ostringstream os;
    os << statusName(status);
    if (status == qorStsOk)
        os << ' ' << count;
    for (const auto& r : records)
        os << ' ' << r;
    return os.str();
}

FindResult runFind(QorsRegExp* re, const std::string& subject, Qor32s capacity, bool plain, Qor32s wholeMatch)
{
    std::unique_ptr<GuardedRegion> own;
#if defined(_WIN32)
    /* With MinGW the destructor of a thread_local object can run after its
     * storage is released when a thread of CreateThread ends: one region
     * per search there. */
    own = std::make_unique<GuardedRegion>(subject.size() + 1);
    GuardedRegion* region = own.get();
#else
    /* Small subjects share one guarded region per thread. */
    thread_local GuardedRegion shared(64u << 10);
    GuardedRegion* region = &shared;
    // The private region is held by own until return, because the record pointers refer to it
    // until they become offsets.
    if (subject.size() > shared.size()) {
        own = std::make_unique<GuardedRegion>(subject.size() + 1);
        region = own.get();
    }
#endif
    Qor8u* src = region->endAt(subject.size());
    if (!subject.empty())
        std::memcpy(src, subject.data(), subject.size());
    // One record beyond the capacity is kept as a canary to detect writes past the end.
    std::vector<QorsRegExpMatch> recs(static_cast<size_t>(capacity > 0 ? capacity : 1) + 1);
    const QorsRegExpMatch canary{reinterpret_cast<const Qor8u*>(uintptr_t{0x5A5A5A5A}), 0x5A5A5A5A};
    for (auto& r : recs)
        r = canary;
    ownRegExpSetPlain(plain);
    FindResult res;
    Qor32s n = capacity;
    res.status = ownRegExpFind_8u(src, static_cast<Qor32s>(subject.size()), re, recs.data(), &n, wholeMatch);
    // The plain setting outlives the call, so it is put back before anything else can search.
    ownRegExpSetPlain(false);
    res.count = n;
    // After a limit the count is not relied on; records are counted up to the first that still
    // holds the canary length. Other errors show none.
    Qor32s shown = res.status == qorStsOk ? n : 0;
    if (res.status == qorStsRegExpMatchLimit) {
        /* The records written before the limit ran out (global search). */
        while (shown < capacity && recs[static_cast<size_t>(shown)].length != canary.length)
            ++shown;
    }
    for (Qor32s i = 0; i < shown; ++i) {
        const QorsRegExpMatch& m = recs[static_cast<size_t>(i)];
        if (m.length < 0) {
            // An unset group must have both a null start and length -1; any other negative length
            // gives a text that no expected result matches.
            res.records.push_back(m.start == nullptr && m.length == -1 ? "-" : "bad-unset");
            continue;
        }
        const ptrdiff_t off = m.start - src;
        // In a subject of 5 bytes, offset 3 with length 2 gives "3+2", while length 3 would end at
        // 6 and gives "outside".
        if (off < 0 || off + m.length > static_cast<ptrdiff_t>(subject.size()))
            res.records.push_back("outside");
        else
            res.records.push_back(std::to_string(off) + "+" + std::to_string(m.length));
    }
    if (recs[static_cast<size_t>(capacity)].length != canary.length)
        res.records.push_back("overrun");
    return res;
}

// A backslash at the very end stays as it is, and an unknown escape keeps both its characters.
std::string unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'f': out += '\f'; break;
        // This is not an octal escape: "\012" gives a NUL followed by "12".
        case '0': out += '\0'; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // Takes at most two hex digits as one byte, so a multi-unit character needs one escape
            // per byte. With no hex digit after the x, std::stoi throws.
            const std::string hex = s.substr(i + 1, 2);
            out += static_cast<char>(std::stoi(hex, nullptr, 16));
            i += 2;
            break;
        }
        default: out += '\\'; out += e; break;
        }
    }
    return out;
}

} // namespace qortest
