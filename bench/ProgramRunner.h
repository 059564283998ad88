#pragma once

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs programs from a small process forked when the benchmark starts, before it grows: a program's start is
// measured as a shell would start it. Forked from the grown benchmark instead (the operator, its threads, the
// app run in-process), each start would first copy the benchmark's page tables, ~4 ms on a VM; started with
// posix_spawn, the child's peak memory would count the benchmark's own.
class ProgramRunner {
public:
    struct Result {
        bool ran { false }; // started and exited with code 0
        double seconds { 0 }; // from before the fork to the reaped exit
        long peakKilobytes { 0 };
        long pageFaults { 0 }; // pages first touched (or touched again after they went back) by the program
        double processorSeconds { 0 }; // user and system time of all its threads
    };

    // Call first in main, before threads or memory: forks the runner.
    static void start()
    {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            std::abort();
        pid_t runner = fork();
        if (runner < 0)
            std::abort();
        if (runner == 0) {
            close(ends[0]);
            serve(ends[1]);
            _exit(0);
        }
        close(ends[1]);
        socketEnd() = ends[0];
    }

    // The program and its arguments; its output is dropped.
    static Result run(const std::vector<std::string>& arguments)
    {
        std::string request;
        for (auto& argument : arguments)
            request.append(argument).push_back('\0');
        Result result;
        if (socketEnd() < 0 || send(socketEnd(), request.data(), request.size(), 0) < 0
            || recv(socketEnd(), &result, sizeof result, 0) != static_cast<ssize_t>(sizeof result))
            return {};
        return result;
    }

private:
    static int& socketEnd()
    {
        static int end = -1;
        return end;
    }

    static void serve(int socket)
    {
        std::vector<char> request(64 * 1024);
        for (;;) {
            ssize_t got = recv(socket, request.data(), request.size(), 0);
            if (got <= 0)
                return;
            std::vector<char*> argv;
            for (ssize_t at = 0; at < got; at += static_cast<ssize_t>(std::strlen(&request[at])) + 1)
                argv.push_back(&request[at]);
            argv.push_back(nullptr);
            int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
            Result result;
            auto started = std::chrono::steady_clock::now();
            pid_t child = fork();
            if (child == 0) {
                dup2(nowhere, STDOUT_FILENO);
                dup2(nowhere, STDERR_FILENO);
                execv(argv[0], argv.data());
                _exit(127);
            }
            int status = 0;
            struct rusage usage { };
            if (child > 0 && wait4(child, &status, 0, &usage) == child) {
                result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                result.peakKilobytes = usage.ru_maxrss;
                result.pageFaults = usage.ru_minflt + usage.ru_majflt;
                auto seconds
                    = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
                result.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
                result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            close(nowhere);
            if (send(socket, &result, sizeof result, 0) < 0)
                return;
        }
    }
};
