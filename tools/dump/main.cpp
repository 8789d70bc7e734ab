/*
 * qorch-dump PATTERN [OPTIONS] - compiles PATTERN with the option letters
 * OPTIONS and prints the program one node per line, then the header facts;
 * or the status and the error offset when the compilation fails.
 */
#include "qorch.h"
#include "support/program_dump.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qorch-dump PATTERN [OPTIONS]\n");
        return 2;
    }
    Qor32s size = 0;
    QorStatus st = qorsRegExpGetSize(argv[1], &size);
    if (st != qorStsOk) {
        std::printf("status %d\n", st);
        return 1;
    }
    std::vector<Qor8u> block(static_cast<size_t>(size));
    Qor32s errOffset = -1;
    QorsRegExp* re = reinterpret_cast<QorsRegExp*>(block.data());
    st = qorsRegExpInit(argv[1], argc > 2 ? argv[2] : nullptr, re, &errOffset);
    if (st != qorStsOk) {
        std::printf("status %d offset %d\n", st, errOffset);
        return 1;
    }
    std::fputs(qortest::dumpProgram(re).c_str(), stdout);
    return 0;
}
