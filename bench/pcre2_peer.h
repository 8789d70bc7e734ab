/*
 * pcre2_peer.h - PCRE2 as a peer of the regular-expression benchmarks: a
 * pattern compiled in UTF mode, through the JIT when asked and available,
 * and one match from a start offset.
 */
#ifndef QORCH_BENCH_PCRE2_PEER_H
#define QORCH_BENCH_PCRE2_PEER_H

#ifdef QORCH_HAVE_PCRE2
#include <pcre2.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace qorbench {

struct Pcre2Peer {
    pcre2_code* code = nullptr;
    pcre2_match_data* md = nullptr;
    bool jit;  /* false when asked for but the pattern has no JIT form */
    Pcre2Peer(const char* pattern, bool useJit) : jit(useJit)
    {
        int err = 0;
        PCRE2_SIZE off = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &err, &off,
                             nullptr);
        if (!code) {
            std::fprintf(stderr, "pcre2: %s does not compile\n", pattern);
            std::exit(2);
        }
        if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0)
            jit = false;
        md = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    Pcre2Peer(const Pcre2Peer&) = delete;
    Pcre2Peer& operator=(const Pcre2Peer&) = delete;
    ~Pcre2Peer()
    {
        pcre2_match_data_free(md);
        pcre2_code_free(code);
    }
    /* pcre2_match's result for s[0 .. len) from start, without the UTF check. */
    int match(const char* s, std::size_t len, std::size_t start)
    {
        const auto* p = reinterpret_cast<PCRE2_SPTR>(s);
        return jit ? pcre2_jit_match(code, p, len, start, PCRE2_NO_UTF_CHECK, md, nullptr)
                   : pcre2_match(code, p, len, start, PCRE2_NO_UTF_CHECK, md, nullptr);
    }
};

} // namespace qorbench

#endif
#endif
