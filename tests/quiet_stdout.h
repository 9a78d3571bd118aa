// Keeps the game's own log lines (waves, the computer's purchases) out of a test's output.
#pragma once

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Sends the game's own log lines (waves, the computer's purchases) to /dev/null while alive.
class QuietStdout {
public:
    // Points the standard output at /dev/null, keeping the original.
    QuietStdout() {
        fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
    }
    // Puts the original standard output back.
    ~QuietStdout() {
        fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};
