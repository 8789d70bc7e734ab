/*
 * program_dump.h - prints a compiled pattern readably: one node per line
 * (index, opcode name, operands, literal bytes escaped, references into the
 * object as offsets), then one line of header facts. Internal code of the
 * library's static form, for the tests and `qorch dump`; the shared
 * library does not carry it.
 */
#ifndef QORCH_REGEXP_PROGRAM_DUMP_H
#define QORCH_REGEXP_PROGRAM_DUMP_H

#include "regexp/program.h"

#include <string>

/* The name of an opcode without its "reOp" prefix, or null. */
const char* reOpcodeName(Qor32u op);
/* One line (without a line feed) for node i of the program. */
std::string reDumpNode(const QorsRegExp* re, Qor32s i);
/* The header facts: "nodes=N groups=G required=R options=0xO start=yes|no". */
std::string reDumpHeader(const QorsRegExp* re);
/* Every node line, then the header line, each ended by a line feed. */
std::string reDumpProgram(const QorsRegExp* re);

#endif /* QORCH_REGEXP_PROGRAM_DUMP_H */
