#pragma once

// CPU time and context switches of this process and of another one.

#include <sys/resource.h>
#include <sys/types.h>

namespace orvane::latency {

// CPU seconds and context switches of a process (all its threads).
struct Usage {
    double cpu = 0;
    double switches = 0;
};

// What a resource usage record counts.
Usage UsageOf(const rusage& usage);

// This process.
Usage ProcessUsage();

// Another process (the sound server), from /proc.
Usage OtherProcessUsage(pid_t pid);

} // namespace orvane::latency
