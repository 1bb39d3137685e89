// Child processes (CreateProcess / GetCommandLine).
//
// A command line is one text, as on Win32: the first word names the program,
// blanks separate words and double quotes group a word that holds blanks.
// The child can read the line exactly as its parent gave it, runs of blanks
// included, through CommandLine().
#pragma once

#include <string>
#include <vector>

namespace pc {

// The words of a command line: blanks (space, tab) separate them, a pair of
// double quotes groups blanks into a word (the quotes themselves are removed).
std::vector<std::string> SplitCommandLine(const std::string& line);

// Starts the program named by the first word of `line` with the line's words
// as its arguments (a name without a folder is searched on the program path),
// waits for it without limit and returns its exit status. The child shares
// this process's console and inherits no other handle. -1 when the program
// cannot be started, -2 when it ended abnormally.
int RunProcess(const std::string& line);

// The command line this process was started with: the text its parent gave
// to RunProcess, or else the program's arguments joined by single spaces.
std::string CommandLine(int argc, char** argv);

}  // namespace pc
