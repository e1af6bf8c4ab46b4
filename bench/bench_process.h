// Timing a program run as a process, for benchmarks that compare qklog with
// other programs (POSIX only: the native build runs them).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"

extern char** environ;

namespace bench {

// Seconds one run of the command takes, its standard output (and error)
// thrown away. A failing command is reported on stderr.
inline double RunQuietly(const std::vector<std::string>& command) {
  return Seconds([&] {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (status != 0) std::fprintf(stderr, "%s failed (status %d)\n", argv[0], status);
  });
}

}  // namespace bench
