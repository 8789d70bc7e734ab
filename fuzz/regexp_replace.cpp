// Fuzz target for replacement templates and qorsRegExpReplace_8u: the input's
// first line is a template, the rest a source. The template object is placed
// against a guard page with exactly qorsRegExpReplaceGetSize bytes, and the
// destination ends against one, so any write outside either crashes.
#include "qorch.h"
#include "support/guard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

QorsRegExp* pattern()
{
    static QorsRegExp* re = [] {
        QorsRegExp* p = nullptr;
        Qor32s err = 0;
        if (qorsRegExpInitAlloc("(\\w)(\\w*)|[^a-z]+", "g", &p, &err) != qorStsOk) std::abort();
        return p;
    }();
    return re;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384) return 0;
    const Qor8u* nl = static_cast<const Qor8u*>(std::memchr(data, '\n', size));
    const size_t tlen = nl ? static_cast<size_t>(nl - data) : size;
    std::string tmpl(reinterpret_cast<const char*>(data), tlen);
    tmpl = tmpl.c_str();  // the template ends at its first zero byte

    Qor32s objSize = 0;
    if (qorsRegExpReplaceGetSize(tmpl.c_str(), &objSize) != qorStsOk || objSize < 12) std::abort();
    qortest::GuardedRegion objRegion(static_cast<size_t>(objSize));
    auto* obj = reinterpret_cast<QorsRegExpReplace*>(objRegion.endAt(static_cast<size_t>(objSize)));
    const QorStatus st = qorsRegExpReplaceInit(tmpl.c_str(), obj);
    if (st == qorStsRegExpBadBackRef) return 0;
    if (st != qorStsOk) std::abort();

    const size_t slen = nl ? size - tlen - 1 : 0;
    if (slen == 0) return 0;
    const Qor8u* src = nl + 1;
    for (Qor32s cap : {1, 7, static_cast<Qor32s>(slen), static_cast<Qor32s>(4 * slen + 64)}) {
        qortest::GuardedRegion dstRegion(static_cast<size_t>(cap));
        Qor8u* dst = dstRegion.endAt(static_cast<size_t>(cap));
        QorsRegExpMatch matches[48];
        Qor32s num = 48;
        Qor32s srcLen = static_cast<Qor32s>(slen);
        Qor32s dstLen = cap;
        const QorStatus r = qorsRegExpReplace_8u(src, &srcLen, dst, &dstLen, matches, &num, pattern(), obj);
        if (r != qorStsOk && r != qorStsRegExpMatchLimit) std::abort();
        if (r == qorStsOk && (srcLen < 0 || srcLen > static_cast<Qor32s>(slen) || dstLen < 0 || dstLen > cap)) std::abort();
    }
    return 0;
}
