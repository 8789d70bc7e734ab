/*
 * program_dump.h - prints a compiled pattern readably: one node per line
 * (index, opcode name, operands, literal bytes escaped, references into the
 * object as offsets), then one line of header facts. Used by the tests and
 * by the qorch-dump tool; never part of the shipped library.
 */
#ifndef QORCH_TEST_PROGRAM_DUMP_H
#define QORCH_TEST_PROGRAM_DUMP_H

#include "regexp/program.h"

#include <string>

namespace qortest {

/* The name of an opcode without its "reOp" prefix, or null. */
const char* opcodeName(Qor32u op);
/* One line (without a line feed) for node i of the program. */
std::string dumpNode(const QorsRegExp* re, Qor32s i);
/* The header facts: "nodes=N groups=G required=R options=0xO start=yes|no". */
std::string dumpHeader(const QorsRegExp* re);
/* Every node line, then the header line, each ended by a line feed. */
std::string dumpProgram(const QorsRegExp* re);

} // namespace qortest

#endif /* QORCH_TEST_PROGRAM_DUMP_H */
