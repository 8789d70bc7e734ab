/*
 * replace_reference.h - a plain statement of the replacement rule, for tests:
 * the matches are found with a large record array, the template is expanded
 * by a simple reading of its syntax, and the output is assembled piece by
 * piece, each piece kept only when it is shorter than the room left.
 */
#ifndef QORCH_TEST_REPLACE_REFERENCE_H
#define QORCH_TEST_REPLACE_REFERENCE_H

#include "qorch.h"

#include <string>

namespace qorref {

struct ReplaceResult {
    std::string out;
    Qor32s consumed;
};

ReplaceResult replaceCut(QorsRegExp* re, const std::string& tmpl, const std::string& src, Qor32s cap);

} // namespace qorref

#endif
