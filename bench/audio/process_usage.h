#pragma once

// CPU time and context switches of this process and of another one.

#include <sys/resource.h>
#include <sys/types.h>

namespace orvane::latency {

// CPU seconds and context switches of a process (all its threads) or a thread.
struct Usage {
    double cpu = 0;
    double switches = 0;

    Usage operator-(const Usage& earlier) const {
        return {cpu - earlier.cpu, switches - earlier.switches};
    }
};

// What a resource usage record counts.
Usage UsageOf(const rusage& usage);

// This process.
Usage ProcessUsage();

// Another process (the sound server), from /proc: the sum over the threads
// it has now (a sound server keeps its threads), to the nanosecond.
Usage OtherProcessUsage(pid_t pid);

// A thread of this process that runs throughout (0: none).
Usage ThreadUsage(pid_t tid);

} // namespace orvane::latency
