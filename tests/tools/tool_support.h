// Shared by the tests of the command-line tool: running it through the
// shell with files for its standard streams, and reading what it wrote.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qortooltest {

// What one run of the tool wrote and its exit status (-1 when it did not
// exit normally).
struct ToolRun {
    std::string out;
    std::string err;
    int status;
};

// s as one word of a POSIX shell command.
inline std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs prefix (the tool's path, or more) with args, standard input from
// inPath and the output and error streams sent to outPath and errPath;
// the exit status.
inline int runShell(const std::string& prefix, const std::vector<std::string>& args, const std::string& inPath,
                    const std::string& outPath, const std::string& errPath)
{
    std::string cmd = prefix;
    for (const std::string& a : args) cmd += " " + quote(a);
    cmd += " < " + quote(inPath) + " > " + quote(outPath) + " 2> " + quote(errPath);
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace qortooltest
