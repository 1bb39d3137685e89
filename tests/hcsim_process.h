// Running the hcsim program in tests: started with its standard output read
// up to the line that says where it serves, stopped as a user would stop it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace hcsimtest {

// Starts `program` with `args` and puts the first line it prints in *said;
// its standard error goes to the file `errors` when one is named. Returns
// the process id, or -1.
inline pid_t Start(const char* program, std::vector<std::string> args, std::string* said,
                   const std::string& errors = "") {
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        if (!errors.empty()) dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[512] = {};
    if (f != nullptr && fgets(line, sizeof line, f) != nullptr) *said = line;
    if (f != nullptr) fclose(f);
    return pid;
}

// Interrupts hcsim and waits for it; true when it ended with exit code 0.
inline bool Stop(pid_t pid) {
    int status = 0;
    if (pid <= 0 || kill(pid, SIGTERM) != 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace hcsimtest
