/*
 * match_support.h - helpers of the matching tests: compiling a pattern,
 * running a search with the subject against a guard page, and printing
 * records as "offset+length" (or "-" for a group that did not take part).
 */
#ifndef QORCH_TESTS_REGEXP_MATCH_SUPPORT_H
#define QORCH_TESTS_REGEXP_MATCH_SUPPORT_H

#include "qorch.h"

#include <memory>
#include <string>
#include <vector>

namespace qortest {

struct CompiledPattern {
    std::vector<Qor8u> storage;
    QorsRegExp* re = nullptr;
    QorStatus status = qorStsOk;
    Qor32s errOffset = -1;
};

/* Compiles pattern with options (qorsRegExpInit); status tells the result.
 * The object starts `misalign` bytes past a 16-byte boundary of its storage
 * (a multiple of 4: what a 32-bit allocator may give). */
std::unique_ptr<CompiledPattern> compilePattern(const std::string& pattern, const std::string& options,
                                                size_t misalign = 0);

struct FindResult {
    QorStatus status = qorStsOk;
    Qor32s count = -1;                 /* *pNumMatches after the call */
    std::vector<std::string> records;  /* the first `count` records (all written ones for the limit status) */
    std::string text() const;          /* "status count rec rec ..." */
};

/* Runs ownRegExpFind_8u on a copy of subject that ends at a guard page, with
 * the shortcuts on (plain = false) or off. */
FindResult runFind(QorsRegExp* re, const std::string& subject, Qor32s capacity, bool plain,
                   Qor32s wholeMatch = 0);

/* The subject escapes of the data files: \n \r \t \\ \xHH. */
std::string unescape(const std::string& s);

/* The name of a status as the data files write it (ok, limit, ...). */
std::string statusName(QorStatus st);

} // namespace qortest

#endif
