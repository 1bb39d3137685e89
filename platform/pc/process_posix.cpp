#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc_process.h"

extern char** environ;

namespace pc {

// The child finds its command line, as the parent gave it, here.
static const char kLineVariable[] = "QZ_COMMAND_LINE";

int RunProcess(const std::string& line) {
    std::vector<std::string> words = SplitCommandLine(line);
    if (words.empty()) return -1;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    std::string lineVar = std::string(kLineVariable) + "=" + line;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kLineVariable, sizeof kLineVariable - 1) != 0 ||
            (*e)[sizeof kLineVariable - 1] != '=')
            envp.push_back(*e);
    envp.push_back(lineVar.data());
    envp.push_back(nullptr);

    // The child keeps standard input, output and error and nothing else of
    // this process's open files.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

std::string CommandLine(int argc, char** argv) {
    // The variable is believed only when its words are this program's
    // arguments: a program started some other way may have inherited it.
    if (const char* given = getenv(kLineVariable)) {
        std::vector<std::string> words = SplitCommandLine(given);
        bool same = static_cast<int>(words.size()) == argc;
        for (int i = 0; same && i < argc; ++i) same = words[i] == argv[i];
        if (same) return given;
    }
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += argv[i];
    }
    return line;
}

}  // namespace pc
