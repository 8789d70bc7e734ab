// The side-by-side summary: one figure per family on the shipped sample
// text (samples/huckleberry-finn.txt), ours beside the peers that are
// installed, printed as a table and, with --markdown FILE, written as the
// Markdown table of the README. Each figure is the median of several timed
// runs; the ratio is ours / peer in speed (above 1: we are faster).
#include "bench_common.h"
#include "qorch.h"

#if defined(QORCH_HAVE_PCRE2)
#include <pcre2.h>
#endif
#if defined(QORCH_HAVE_RE2)
#include <re2/re2.h>
#endif
#if defined(QORCH_HAVE_ICU)
#include <unicode/ustring.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Holds the whole sample for the run. main fills it once, and src and the peers' calls then point
// straight into its buffer, so nothing may modify or reassign it while comparisons are still to be
// timed.
std::string text;

using qorbench::medianSeconds;

// Both rates are in units of 1e9 bytes per second, taken over the same byte count. The ratio is
// not stored but worked out at printing time.
struct Row {
    std::string task;
    std::string peer;
    double oursGBs;
    double peerGBs;
};

// Filled by add in call order. The console table and the Markdown table both walk it, so they list
// the same rows in the same order.
std::vector<Row> rows;
int step = 0;
int steps = 0;

// Rewrites a single status line: the carriage return goes back to its start and the padding to 60
// columns covers a longer name left from the step before. It goes to stderr so that the table on
// stdout can be redirected, and needs the flush because no newline is written.
void progress(const std::string& what)
{
    std::fprintf(stderr, "\r[%2d/%2d] %-60s", ++step, steps, what.c_str());
    std::fflush(stderr);
}

// Times ours to the end, then the peer, and stores both rates. The callables capture the caller's
// buffers by reference, which works because they are run before add returns. For example, 600000
// bytes in a median of 0.0001 s give 6.00 GB/s.
void add(const std::string& task, const std::string& peer, double bytes, const std::function<void()>& ours,
         const std::function<void()>& theirs)
{
    progress(task + " vs " + peer);
    const double a = medianSeconds(ours);
    const double b = medianSeconds(theirs);
    rows.push_back({task, peer, bytes / a / 1e9, bytes / b / 1e9});
}

// Results are written here because a volatile store has to be carried out, which keeps the
// compiler from dropping a search whose answer nobody else reads.
volatile Qor32s sink;

} // namespace

int main(int argc, char** argv)
{
    const char* markdown = nullptr;
    std::string path = std::string(QORCH_SOURCE_DIR) + "/samples/huckleberry-finn.txt";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markdown") == 0 && i + 1 < argc) markdown = argv[++i];
        else path = argv[i];
    }
    // Binary mode keeps the bytes as they are on disk, so the lengths and rates refer to the real
    // file size.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 2;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    const Qor8u* src = reinterpret_cast<const Qor8u*>(text.data());
    // The library takes its lengths in this type while the peers mostly get text.size(), so the
    // input must be small enough for both to hold the same value.
    const Qor32s len = static_cast<Qor32s>(text.size());
    const double bytes = static_cast<double>(text.size());

    // Must equal the number of add calls: six here without conditions, then three, one and three
    // in the optional blocks. A new comparison needs its count raised in the matching place, or
    // the progress display runs past its total.
    steps = 6;
#if defined(QORCH_HAVE_PCRE2)
    steps += 3;
#endif
#if defined(QORCH_HAVE_RE2)
    steps += 1;
#endif
#if defined(QORCH_HAVE_ICU)
    steps += 3;
#endif

    // Search.
    add("qorsFindC_8u (absent byte)", "memchr", bytes, [&] { Qor32s p; qorsFindC_8u(src, len, '~', &p); sink = p; },
        [&] { sink = std::memchr(src, '~', text.size()) != nullptr; });
    add("qorsFindRevC_8u (absent byte)", "memrchr", bytes,
        [&] { Qor32s p; qorsFindRevC_8u(src, len, '~', &p); sink = p; },
        [&] { sink = memrchr(src, '~', text.size()) != nullptr; });
    // With the word absent neither side can stop early, so each has to get through the full text
    // and the byte count used for the rate is right.
    add("qorsFind_8u (absent word)", "memmem", bytes,
        [&] { Qor32s p; qorsFind_8u(src, len, reinterpret_cast<const Qor8u*>("Lighthouse"), 10, &p); sink = p; },
        [&] { sink = memmem(src, text.size(), "Lighthouse", 10) != nullptr; });
    {
        // strpbrk takes no length and stops at the terminating zero, which c_str() supplies.
        std::string z = text;
        add("qorsFindCAny_8u (4-byte set, absent)", "strpbrk", bytes,
            [&] { Qor32s p; qorsFindCAny_8u(src, len, reinterpret_cast<const Qor8u*>("#$%^"), 4, &p); sink = p; },
            [&] { sink = std::strpbrk(z.c_str(), "#$%^") != nullptr; });
    }
    {
        // A second buffer with equal contents: a difference would let either side stop there, and
        // the rate would then count bytes that were not read.
        std::string copy = text;
        add("qorsCompare_8u (equal texts)", "memcmp", bytes,
            [&] { Qor32s r; qorsCompare_8u(src, reinterpret_cast<const Qor8u*>(copy.data()), len, &r); sink = r; },
            [&] { sink = std::memcmp(src, copy.data(), text.size()); });
    }
    {
        std::vector<Qor8u> dst(text.size() + 1);
        // The second length is len - len / 2 so that odd sizes lose nothing: 7 splits into 3 and
        // 4. Both sides therefore write the same total.
        add("qorsConcat_8u", "memcpy", bytes,
            [&] { qorsConcat_8u(src, len / 2, src + len / 2, len - len / 2, dst.data()); },
            [&] { std::memcpy(dst.data(), src, text.size()); });
    }
#if defined(QORCH_HAVE_ICU)
    {
        // One unit per input byte is enough: sequences of one to three bytes become one unit, and
        // four bytes become a pair.
        std::vector<Qor16u> u16(text.size());
        std::vector<UChar> icu(text.size());
        add("qorsConvertUTF_8u16u", "ICU u_strFromUTF8", bytes,
            [&] { Qor32s s = len, d = len; qorsConvertUTF_8u16u(src, &s, u16.data(), &d, 0); sink = d; },
            [&] { int32_t n = 0; UErrorCode e = U_ZERO_ERROR; u_strFromUTF8(icu.data(), static_cast<int32_t>(icu.size()), &n, text.data(), len, &e); sink = n; });
        // This untimed run supplies units, the number of UTF-16 units really written. The next two
        // comparisons take it as their input length, so it has to come before them.
        Qor32s s = len, units = len;
        qorsConvertUTF_8u16u(src, &s, u16.data(), &units, 0);
        // Three bytes per unit is the worst case in UTF-8. A surrogate pair needs four bytes for
        // its two units, which is less.
        std::vector<Qor8u> back(text.size() * 3);
        std::vector<char> icuBack(text.size() * 3);
        add("qorsConvertUTF_16u8u", "ICU u_strToUTF8", bytes,
            [&] { Qor32s a = units, d = static_cast<Qor32s>(back.size()); qorsConvertUTF_16u8u(u16.data(), &a, back.data(), &d, 0); sink = d; },
            [&] { int32_t n = 0; UErrorCode e = U_ZERO_ERROR; u_strToUTF8(icuBack.data(), static_cast<int32_t>(icuBack.size()), &n, reinterpret_cast<const UChar*>(u16.data()), units, &e); sink = n; });
        std::vector<Qor16u> lower(static_cast<size_t>(units));
        // ICU's full mappings can lengthen the text, hence twice the room; our mapping writes one
        // unit for each unit read.
        std::vector<UChar> icuLower(static_cast<size_t>(units) * 2);
        add("qorsLowercase_16u", "ICU u_strToLower", bytes,
            [&] { qorsLowercase_16u(u16.data(), lower.data(), units); },
            [&] { UErrorCode e = U_ZERO_ERROR; sink = u_strToLower(icuLower.data(), static_cast<int32_t>(icuLower.size()), reinterpret_cast<const UChar*>(u16.data()), units, "", &e); });
    }
#endif
    // Regular expressions: every match of one pattern.
    const char* pattern = "Huck[a-zA-Z]+";
    QorsRegExp* re = nullptr;
    Qor32s err = 0;
    qorsRegExpInitAlloc(pattern, "g", &re, &err);
    qorsRegExpSetMatchLimit(0x7FFFFFFF, re);
    std::vector<QorsRegExpMatch> m(1 << 16);
    // Shared by the find rows below. n goes in as the capacity of m and comes back as the count,
    // so it is set afresh on each run. re is captured by reference and has to stay allocated until
    // the last of these rows is done.
    auto ours = [&] { Qor32s n = static_cast<Qor32s>(m.size()); qorsRegExpFind_8u(src, len, re, m.data(), &n); sink = n; };
#if defined(QORCH_HAVE_PCRE2)
    {
        int e = 0;
        PCRE2_SIZE off = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, 0, &e, &off, nullptr);
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
        auto all = [&](uint32_t opts) {
            PCRE2_SIZE at = 0;
            int n = 0;
            while (pcre2_match(code, src, text.size(), at, opts, md, nullptr) > 0) {
                const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
                ++n;
                // Continues at the end of the match, or one byte further after an empty one, which
                // would otherwise be found forever. A match at 10 to 21 resumes at 21, an empty
                // one at 10 resumes at 11.
                at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
            }
            sink = n;
        };
        add("qorsRegExpFind_8u g: Huck[a-zA-Z]+", "PCRE2 interpreter", bytes, ours, [&] { all(PCRE2_NO_JIT); });
        // From here on pcre2_match with no options uses the compiled machine code, and so does
        // pcre2_substitute below.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        add("qorsRegExpFind_8u g: Huck[a-zA-Z]+", "PCRE2 JIT", bytes, ours, [&] { all(0); });
        // Replacement of every match.
        Qor32s size = 0;
        // Two-step set-up: the first call reports how many bytes the parsed replacement needs, the
        // second builds it inside obj. Both must get the same string.
        qorsRegExpReplaceGetSize("[$&]", &size);
        std::vector<Qor8u> obj(static_cast<size_t>(size));
        qorsRegExpReplaceInit("[$&]", reinterpret_cast<QorsRegExpReplace*>(obj.data()));
        // Each match has at least five bytes and gains two brackets, so the output is at most 7/5
        // of the input and twice the size is ample.
        std::vector<Qor8u> dst(text.size() * 2);
        std::vector<PCRE2_UCHAR> pdst(text.size() * 2);
        add("qorsRegExpReplace_8u g: [$&]", "pcre2_substitute (JIT)", bytes,
            [&] { Qor32s s = len, d = static_cast<Qor32s>(dst.size()), n = static_cast<Qor32s>(m.size());
                  qorsRegExpReplace_8u(src, &s, dst.data(), &d, m.data(), &n, re, reinterpret_cast<QorsRegExpReplace*>(obj.data())); sink = d; },
            [&] { PCRE2_SIZE n = pdst.size();
                  pcre2_substitute(code, src, text.size(), 0, PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr,
                                   reinterpret_cast<PCRE2_SPTR>("[$0]"), PCRE2_ZERO_TERMINATED, pdst.data(), &n); sink = static_cast<Qor32s>(n); });
        pcre2_match_data_free(md);
        pcre2_code_free(code);
    }
#endif
#if defined(QORCH_HAVE_RE2)
    {
        re2::RE2 r(pattern);
        add("qorsRegExpFind_8u g: Huck[a-zA-Z]+", "RE2", bytes, ours, [&] {
            // FindAndConsume moves this view past each match, so every run starts with a new one.
            // The loop ends because the pattern cannot match an empty string.
            re2::StringPiece in(text);
            int n = 0;
            while (re2::RE2::FindAndConsume(&in, r)) ++n;
            sink = n;
        });
    }
#endif
    // Comes after the last use of the ours lambda, which still refers to re.
    qorsRegExpFree(re);
    // Blanks the status line: 72 spaces cover its 8 columns of counter and 60 of name.
    std::fprintf(stderr, "\r%-72s\r", "");

    std::printf("%-40s %-24s %10s %10s %8s\n", "ours", "peer", "ours GB/s", "peer GB/s", "ratio");
    for (const Row& r : rows)
        std::printf("%-40s %-24s %10.2f %10.2f %8.2f\n", r.task.c_str(), r.peer.c_str(), r.oursGBs, r.peerGBs,
                    r.oursGBs / r.peerGBs);
    // The console table is already out at this point, so a file that cannot be opened costs just
    // the Markdown copy and gives exit status 2.
    if (markdown) {
        std::FILE* f = std::fopen(markdown, "w");
        if (!f) return 2;
        std::fprintf(f, "| ours | peer | ours GB/s | peer GB/s | ratio |\n|---|---|---:|---:|---:|\n");
        for (const Row& r : rows)
            std::fprintf(f, "| `%s` | %s | %.2f | %.2f | %.2f |\n", r.task.c_str(), r.peer.c_str(), r.oursGBs, r.peerGBs,
                         r.oursGBs / r.peerGBs);
        std::fclose(f);
    }
    return 0;
}
