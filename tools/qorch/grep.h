/*
 * qorch grep: the lines of files that match a pattern, with grep's options
 * and their usual meaning. argv holds the arguments after "grep".
 * Exit status: 0 a line was selected, 1 none was, 2 an error (a bad
 * pattern or option, an unreadable file, a directory without -r, a match
 * limit reached, a write error), unless -q found a line first.
 */
#ifndef QORCH_TOOL_GREP_H
#define QORCH_TOOL_GREP_H

namespace qorchtool {

int grepMain(int argc, char** argv);

} // namespace qorchtool

#endif
