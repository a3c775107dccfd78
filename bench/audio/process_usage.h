// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// CPU time and context switches of this process and of another one.

#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>

namespace orvane::latency {

// CPU seconds and context switches of a process (all its threads) or a thread.
struct Usage {
    double cpu = 0;
    double switches = 0;
    // Of the switches, those where the thread went to sleep by itself: each
    // one is followed by a wake-up. The others are preemptions.
    double voluntary = 0;

    Usage operator-(const Usage& earlier) const {
        return {cpu - earlier.cpu, switches - earlier.switches, voluntary - earlier.voluntary};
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

// Each thread of a process (0: this one) by its id, with its name.
struct NamedUsage {
    std::string name;
    Usage usage;
};
using ThreadUsages = std::map<pid_t, NamedUsage>;
ThreadUsages ThreadsOf(pid_t pid);

// What each thread used between two readings; threads that ended in between
// keep their last reading, threads that came count from nothing.
ThreadUsages UsedBetween(const ThreadUsages& before, const ThreadUsages& after);

// Adds a reading to one kept while a process ran: a thread keeps the
// latest reading it had, so one that ended between readings loses only what
// it used after the last of them.
void KeepLatest(ThreadUsages& kept, const ThreadUsages& reading);

// One line per thread: CPU % of a core and wake-ups (voluntary switches) per
// second, preemptions per second, and wake-ups per returned buffer where
// `buffersPerSecond` is above 0.
void PrintThreads(const char* who, const ThreadUsages& used, double seconds,
                  double buffersPerSecond);

} // namespace orvane::latency
