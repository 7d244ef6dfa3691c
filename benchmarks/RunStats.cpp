// run_stats COMMAND [ARGS...]: runs the command as a process of its own and prints, on one line, its
// wall time and CPU time (user + system, children included) in milliseconds, its maximum resident set
// in MiB, and the moment it was started in milliseconds of the monotonic clock (so that a time the
// command reports on that clock can be measured from its start). Exits with the command's status.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: run_stats COMMAND [ARGS...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) return 2;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    const double startedAt = std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
    std::printf("%.1f %.1f %.0f %.3f\n", wall, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss / 1024.0,
                startedAt);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
