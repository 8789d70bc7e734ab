/*
 * pcre2_oracle.h - PCRE2 as the oracle of the differential tests: its first
 * match of a pattern, written as our record text so that the two answers
 * compare as strings.
 */
#ifndef QORCH_TESTS_REGEXP_PCRE2_ORACLE_H
#define QORCH_TESTS_REGEXP_PCRE2_ORACLE_H

#ifdef QORCH_HAVE_PCRE2
#include <pcre2.h>

#include <cstdint>
#include <string>

namespace qortest {

/* PCRE2's first match as our record text ("ok N rec...", "ok 0"), with the
 * compile options given; *ok is false where PCRE2 refuses the pattern or
 * the match fails with an error. */
inline std::string pcre2FirstMatch(const std::string& pattern, const std::string& subject, int groupCount,
                                   uint32_t options, bool* ok)
{
    int err = 0;
    PCRE2_SIZE off = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), PCRE2_ZERO_TERMINATED, options,
                                     &err, &off, nullptr);
    *ok = code != nullptr;
    if (!code)
        return "";
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, md, nullptr);
    std::string out;
    if (rc == PCRE2_ERROR_NOMATCH) {
        out = "ok 0";
    } else if (rc < 0) {
        *ok = false;
    } else {
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
        out = "ok " + std::to_string(groupCount);
        for (int i = 0; i < groupCount; ++i) {
            if (i >= rc || ov[2 * i] == PCRE2_UNSET)
                out += " -";
            else
                out += " " + std::to_string(ov[2 * i]) + "+" + std::to_string(ov[2 * i + 1] - ov[2 * i]);
        }
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    return out;
}

} // namespace qortest

#endif
#endif
