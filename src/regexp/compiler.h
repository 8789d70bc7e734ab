/*
 * compiler.h - the compiler's internal entry, called by qorsRegExpInit and
 * qorsRegExpInitAlloc: validates the options, parses the pattern and emits
 * the program into the object (header, program nodes, literal bytes).
 */
#ifndef QORCH_REGEXP_COMPILER_H
#define QORCH_REGEXP_COMPILER_H

#include "regexp/program.h"

/* qorStsOk, or the first error with *pErrOffset set. pRegExp holds at least
 * reObjectSize(strlen(pattern)) bytes; nothing outside them is written. */
QorStatus ownRegExpCompile(const char* pattern, const char* options, QorsRegExp* pRegExp, Qor32s* pErrOffset);

#endif /* QORCH_REGEXP_COMPILER_H */
