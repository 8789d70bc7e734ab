/*
 * bench_common.h - shared pieces of the benchmarks: loading the texts in
 * bench/data, and reporting ours beside a peer with the ratio.
 */
#ifndef QORCH_BENCH_COMMON_H
#define QORCH_BENCH_COMMON_H

#include <functional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace qorbench {

// The bytes of bench/data/<name>; aborts with a message when it is missing.
const std::string& dataFile(const std::string& name);
// The English text: the two Twain books joined.
const std::string& twain();
// Every non-empty line of both books, without its line end.
std::vector<std::string_view> bookLines();
// The English text repeated (and cut) to n bytes.
std::string twainOfSize(size_t n);
// A size for a benchmark name: "64B", "4KiB", "16MiB".
std::string sizeName(size_t bytes);

// Calls of f that take about 20 ms.
long callsFor20ms(const std::function<void()>& f);
// Median seconds of one call of f, over 11 runs of enough calls for ~20 ms.
double medianSeconds(const std::function<void()>& f);
// The same for a and b, their 11 runs taken in turn, so that a drift in the
// machine's load touches both alike.
std::pair<double, double> medianSecondsInTurn(const std::function<void()>& a, const std::function<void()>& b);

} // namespace qorbench

#endif
