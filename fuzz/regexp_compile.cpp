// Fuzz target for qorsRegExpGetSize / qorsRegExpInit / qorsRegExpInitAlloc:
// random patterns and option strings, compiled into a block of exactly
// qorsRegExpGetSize bytes that ends against an inaccessible page (a write
// past the object crashes) with canary bytes before it. Every failure must
// be a documented compile status with an offset inside the pattern, and a
// compiled program must be well formed: valid opcodes, group constructs
// closed by their end nodes, class members inside the program, literal
// bytes inside the object.
//
// Input: the first byte gives the length of the options string (mod 8),
// that many bytes follow, the rest is the pattern (cut at a zero byte).
#include "qorch.h"
#include "regexp/program.h"
#include "support/guard.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxInput = 16 * 1024;
constexpr size_t kCanary = 256;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkProgram(const QorsRegExp* re, size_t patternLen, Qor32s size)
{
    const ReHeader* h = reHeader(re);
    check(h->signature == qorRegExpSignature);
    check(h->matchLimit == 10000 && h->format == 1);
    check(h->nodeCount >= 0 && static_cast<size_t>(h->nodeCount) <= patternLen + 1);
    check(h->groupCount >= 1 && h->groupCount <= 1000);
    const QorsRegExpNode* prog = reProgram(re);
    const Qor32s n = h->nodeCount;
    check(h->requiredLiteral < n);
    if (h->requiredLiteral >= 0)
        check(prog[h->requiredLiteral].w0 == reOpChar || prog[h->requiredLiteral].w0 == reOpString);
    const Qor8u* objEnd = reinterpret_cast<const Qor8u*>(re) + size;
    const Qor8u* bytesStart = reinterpret_cast<const Qor8u*>(prog + n);
    for (Qor32s i = 0; i < n; ++i) {
        const QorsRegExpNode& x = prog[i];
        check(x.w0 >= reOpFirst && x.w0 < reOpCount_);
        if (x.w0 >= reOpLookBehind && x.w0 <= reOpOnceOnly) {
            check(x.w2 >= 0 && i + x.w2 + 1 < n);
            const QorsRegExpNode& end = prog[i + x.w2 + 1];
            check(end.w0 == reOpGroupEnd && end.w1 == x.w1 && x.w1 != 0);
            check(x.w1 >= -999 && x.w1 <= 999);
        }
        if (x.w0 == reOpClass) {
            check(x.w2 >= 1 && i + x.w2 < n);
            check(x.w1 == 0 || x.w1 == -1);
        }
        if (x.w0 == reOpString) {
            check(x.w2 >= 2);
            const Qor8u* p = reLoadRef(prog, x.w4);
            check(p >= bytesStart && p + x.w2 <= objEnd);
        }
        if (x.w0 == reOpLazy || x.w0 == reOpGreedy)
            check(x.w1 >= 0 && x.w1 <= x.w2 && x.w2 <= reRepeatInfinite);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    const size_t optLen = data[0] % 8;
    if (size < 1 + optLen)
        return 0;
    const std::string options(reinterpret_cast<const char*>(data + 1), optLen);
    const std::string pattern(reinterpret_cast<const char*>(data + 1 + optLen), size - 1 - optLen);
    const char* pat = pattern.c_str();
    const size_t patLen = std::strlen(pat);
    const char* opts = (data[0] & 8) ? nullptr : options.c_str();

    Qor32s objSize = 0;
    check(qorsRegExpGetSize(pat, &objSize) == qorStsOk);
    check(static_cast<size_t>(objSize) == 40052 + 20 * patLen);

    static qortest::GuardedRegion region(40052 + 20 * kMaxInput + kCanary);
    Qor8u* block = region.endAt(static_cast<size_t>(objSize));
    std::memset(block - kCanary, 0x5A, kCanary);
    auto* re = reinterpret_cast<QorsRegExp*>(block);
    Qor32s errOffset = -7;
    const QorStatus st = qorsRegExpInit(pat, opts, re, &errOffset);
    for (size_t i = 0; i < kCanary; ++i)
        check(block[-1 - static_cast<ptrdiff_t>(i)] == 0x5A);
    if (st == qorStsOk) {
        check(errOffset == -7);
        checkProgram(re, patLen, objSize);
    } else {
        check(st == qorStsRegExpBadEscape || st == qorStsRegExpBadClass || st == qorStsRegExpBadBackRef ||
              st == qorStsRegExpBadSyntax || st == qorStsRegExpBadQuantifier || st == qorStsRegExpBadOptions);
        check(errOffset >= 0 && static_cast<size_t>(errOffset) <= patLen);
        if (st == qorStsRegExpBadOptions)
            check(errOffset == 0);
    }

    // The allocating form gives the same status.
    QorsRegExp* alloc = nullptr;
    Qor32s allocOffset = -7;
    const QorStatus st2 = qorsRegExpInitAlloc(pat, opts, &alloc, &allocOffset);
    check(st2 == st && allocOffset == errOffset);
    check((st2 == qorStsOk) == (alloc != nullptr));
    if (alloc != nullptr) {
        check(reHeader(alloc)->nodeCount == reHeader(re)->nodeCount);
        qorsRegExpFree(alloc);
    }
    return 0;
}
