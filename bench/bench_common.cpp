/* bench_common.cpp - text loading for the benchmarks. */
#include "bench_common.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace qorbench {

// Loads the benchmark texts and times callables. Each file is read once into a map that lives
// until exit, and the joined text, the repeated text and the line views all draw on it. The timing
// half first finds a call count that fills about 20 ms, then takes the median of 11 runs of that
// many calls.
const std::string& dataFile(const std::string& name)
{
    static std::map<std::string, std::string> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::ifstream in(std::string(QORCH_BENCH_DATA_DIR) + "/" + name, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "missing benchmark data: bench/data/%s\n", name.c_str());
        std::exit(2);
    }
    std::ostringstream s;
    s << in.rdbuf();
    // Map nodes never move, so the returned reference, and the views bookLines makes from it, stay
    // valid as more files are loaded.
    return cache[name] = s.str();
}

const std::string& twain()
{
    static const std::string text =
        dataFile("twain-tom-sawyer.txt") + dataFile("twain-huckleberry-finn.txt");
    return text;
}

std::string twainOfSize(size_t n)
{
    const std::string& t = twain();
    std::string s;
    while (s.size() < n) s += t.substr(0, std::min(t.size(), n - s.size()));
    return s;
}

std::string sizeName(size_t bytes)
{
    // The shift drops any remainder: 1536 bytes gives "1KiB".
    if (bytes >= 1024 * 1024) return std::to_string(bytes >> 20) + "MiB";
    if (bytes >= 1024) return std::to_string(bytes >> 10) + "KiB";
    return std::to_string(bytes) + "B";
}

std::vector<std::string_view> bookLines()
{
    std::vector<std::string_view> lines;
    for (const char* book : {"twain-tom-sawyer.txt", "twain-huckleberry-finn.txt"}) {
        const std::string& text = dataFile(book);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            // The line end is trimmed through stop, while end keeps the newline's place for the
            // next step. For "ab\r\n" at 0, end is 3, stop is 2, the view is "ab" and at becomes
            // 4.
            size_t stop = end;
            while (stop > at && (text[stop - 1] == '\r' || text[stop - 1] == '\n')) --stop;
            if (stop > at) lines.emplace_back(text.data() + at, stop - at);
            at = end + 1;
        }
    }
    return lines;
}

long callsFor20ms(const std::function<void()>& f)
{
    using clock = std::chrono::steady_clock;
    long calls = 1;
    for (;;) {
        const auto t0 = clock::now();
        for (long i = 0; i < calls; ++i) f();
        // The second test bounds the doubling for a very cheap f: the count returned is at most
        // 2^27.
        if (std::chrono::duration<double>(clock::now() - t0).count() > 0.02 || calls > (1L << 26)) return calls;
        calls *= 2;
    }
}

double medianSeconds(const std::function<void()>& f)
{
    using clock = std::chrono::steady_clock;
    const long calls = callsFor20ms(f);
    std::vector<double> runs;
    for (int r = 0; r < 11; ++r) {
        const auto t0 = clock::now();
        for (long i = 0; i < calls; ++i) f();
        runs.push_back(std::chrono::duration<double>(clock::now() - t0).count() / static_cast<double>(calls));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

std::pair<double, double> medianSecondsInTurn(const std::function<void()>& a, const std::function<void()>& b)
{
    using clock = std::chrono::steady_clock;
    // Each callable gets its own count, so a slow and a fast one both run about 20 ms per turn.
    const long n[2] = {callsFor20ms(a), callsFor20ms(b)};
    const std::function<void()>* f[2] = {&a, &b};
    std::vector<double> runs[2];
    for (int r = 0; r < 11; ++r) {
        for (int k = 0; k < 2; ++k) {
            const auto t0 = clock::now();
            for (long i = 0; i < n[k]; ++i) (*f[k])();
            runs[k].push_back(std::chrono::duration<double>(clock::now() - t0).count() / static_cast<double>(n[k]));
        }
    }
    for (auto& v : runs) std::sort(v.begin(), v.end());
    // Index 5 is the middle of the 11 sorted runs.
    return {runs[0][5], runs[1][5]};
}

} // namespace qorbench
