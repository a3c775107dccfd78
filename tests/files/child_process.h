// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::test {

inline constexpr uid_t kNobody = 65534;

// Runs `body` in a child process (as user nobody when asNobody is set and we
// are root) and returns how the child ended, as waitpid tells it. The child
// ends with 90 when it cannot become nobody.
template <class Body> int InChild(bool asNobody, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (asNobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace orvane::test
