/* bench_common.cpp - text loading for the benchmarks. */
#include "bench_common.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace qorbench {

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
    return cache[name] = s.str();
}

const std::string& twain()
{
    static const std::string text =
        dataFile("twain-tom-sawyer.txt") + dataFile("twain-huckleberry-finn.txt");
    return text;
}

} // namespace qorbench
