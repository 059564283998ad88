#pragma once

#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Starts a program as a shell or a launcher does, with posix_spawn: the child shares the benchmark's memory
// until it execs, so the benchmark's size (its operator, its threads, the app it links) costs the program's
// start nothing, where fork() would first copy the benchmark's page tables; and nothing unsafe runs in a
// forked copy of a process with threads. The child's output goes to outFd and errFd; environment entries
// "NAME=value" are added to (or replace those of) the benchmark's own. Answers the child, or -1.
inline pid_t spawnProgram(
    const std::vector<std::string>& arguments, int outFd, int errFd, const std::vector<std::string>& environment = {})
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry) {
        bool replaced = false;
        for (auto& added : environment) {
            auto name = added.substr(0, added.find('=') + 1);
            replaced = replaced || std::strncmp(*entry, name.c_str(), name.size()) == 0;
        }
        if (!replaced)
            envp.push_back(*entry);
    }
    for (auto& added : environment)
        envp.push_back(const_cast<char*>(added.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}
