/*
 * streams.h - the subcommands of qorch that stream their input in blocks:
 * replace, find, split, case, utf8to16, utf16to8, hash and multigrep.
 * Each takes the arguments after its name and returns the exit status.
 */
#ifndef QORCH_TOOL_STREAMS_H
#define QORCH_TOOL_STREAMS_H

#include <cstdio>
#include <string>

namespace qorchtool {

/* "\n", "\t", "\r", "\0", "\\", "\xHH" and plain characters, for delimiters,
 * sets and needles. */
std::string unescape(const char* s);

/* Puts f in binary mode where the system tells text from binary files. */
void binaryMode(std::FILE* f);

int cmdReplace(int argc, char** argv);
int cmdFind(int argc, char** argv);
int cmdSplit(int argc, char** argv);
int cmdCase(int argc, char** argv);
int cmdUtf8To16(int argc, char** argv);
int cmdUtf16To8(int argc, char** argv);
int cmdHash(int argc, char** argv);
int cmdMultigrep(int argc, char** argv);

} // namespace qorchtool

#endif
