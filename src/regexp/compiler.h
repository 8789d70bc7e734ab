/*
 * compiler.h - the compiler's internal entry, called by qorsRegExpInit and
 * qorsRegExpInitAlloc: validates the options, parses the pattern and emits
 * the program into the object (header, program nodes, literal bytes); and
 * the header writes of the two setters. Every write to the header is here.
 */
#ifndef QORCH_REGEXP_COMPILER_H
#define QORCH_REGEXP_COMPILER_H

#include "regexp/program.h"

/* qorStsOk, or the first error with *pErrOffset set. pRegExp holds at least
 * reObjectSize(strlen(pattern)) bytes; nothing outside them is written. */
QorStatus ownRegExpCompile(const char* pattern, const char* options, QorsRegExp* pRegExp, Qor32s* pErrOffset);

/* The two header fields that change after compilation (checked values:
 * format 0 or 1, matchLimit not negative). Nothing else of the object is
 * read or written. */
void ownRegExpStoreFormat(QorsRegExp* pRegExp, Qor32s format);
void ownRegExpStoreMatchLimit(QorsRegExp* pRegExp, Qor32s matchLimit);

#endif /* QORCH_REGEXP_COMPILER_H */
