/*
 * bench_common.h - shared pieces of the benchmarks: loading the texts in
 * bench/data, and reporting ours beside a peer with the ratio.
 */
#ifndef QORCH_BENCH_COMMON_H
#define QORCH_BENCH_COMMON_H

#include <functional>
#include <string>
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

// Median seconds of one call of f, over 11 runs of enough calls for ~20 ms.
double medianSeconds(const std::function<void()>& f);

} // namespace qorbench

#endif
