// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/audio/process_usage.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvane::latency {

namespace {

// One task (thread) under /proc: its time on a CPU in nanoseconds
// (schedstat, exact where the process's stat counts whole clock ticks) and
// its context switches, voluntary and not.
Usage TaskUsage(const std::filesystem::path& task) {
    Usage u;
    std::ifstream schedstat(task / "schedstat");
    double ns = 0;
    // If the file cannot be read, as when the thread has just ended, the time stays 0 and no error
    // is raised.
    if (schedstat >> ns) {
        u.cpu = ns * 1e-9;
    }
    std::ifstream status(task / "status");
    std::string key;
    // Reads word by word, so the values of other fields pass through `key` as well and match
    // neither name. With 120 voluntary and 5 involuntary switches, `switches` ends at 125 and
    // `voluntary` at 120.
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
            double n = 0;
            status >> n;
            u.switches += n;
            if (key == "voluntary_ctxt_switches:") {
                u.voluntary += n;
            }
        }
    }
    return u;
}

// A pid of 0 or below selects the calling process.
std::filesystem::path TasksOf(pid_t pid) {
    return pid > 0 ? "/proc/" + std::to_string(pid) + "/task" : "/proc/self/task";
}

} // namespace

// User and system time together: 1.5 s of the one and 0.25 s of the other give 1.75.
Usage UsageOf(const rusage& usage) {
    return {usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
            static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw),
            static_cast<double>(usage.ru_nvcsw)};
}

Usage ProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return UsageOf(usage);
}

Usage OtherProcessUsage(pid_t pid) {
    Usage u;
    std::error_code ignored;
    // With the error code, a process whose directory cannot be opened yields an empty loop and
    // thus a usage of zero instead of an exception.
    for (const auto& task : std::filesystem::directory_iterator(TasksOf(pid), ignored)) {
        const Usage t = TaskUsage(task.path());
        u.cpu += t.cpu;
        u.switches += t.switches;
        u.voluntary += t.voluntary;
    }
    return u;
}

Usage ThreadUsage(pid_t tid) {
    return tid > 0 ? TaskUsage("/proc/self/task/" + std::to_string(tid)) : Usage{};
}

ThreadUsages ThreadsOf(pid_t pid) {
    ThreadUsages threads;
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(TasksOf(pid), ignored)) {
        // The directories under task are named by thread id, which makes the name the map's key.
        NamedUsage& t = threads[static_cast<pid_t>(std::stol(task.path().filename().string()))];
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, t.name);
        t.usage = TaskUsage(task.path());
    }
    return threads;
}

ThreadUsages UsedBetween(const ThreadUsages& before, const ThreadUsages& after) {
    // Starts from the later reading, so a thread found only in `before` is dropped. To keep
    // threads that ended, the caller first merges their last readings into `after` with
    // KeepLatest.
    ThreadUsages used = after;
    for (auto& [tid, t] : used) {
        if (const auto earlier = before.find(tid); earlier != before.end()) {
            t.usage = t.usage - earlier->second.usage;
        }
    }
    return used;
}

void KeepLatest(ThreadUsages& kept, const ThreadUsages& reading) {
    // Overwrites instead of adding, since the counters are already running totals; threads missing
    // from the reading stay untouched.
    for (const auto& [tid, t] : reading) {
        kept[tid] = t;
    }
}

void PrintThreads(const char* who, const ThreadUsages& used, double seconds,
                  double buffersPerSecond) {
    for (const auto& [tid, t] : used) {
        const double wakes = t.usage.voluntary / seconds;
        if (t.usage.switches == 0) {
            continue; // slept throughout
        }
        std::printf("      %s thread %-15s %6.3f %%, %6.1f wake-ups/s", who, t.name.c_str(),
                    100 * t.usage.cpu / seconds, wakes);
        // Both figures are rates, so the seconds cancel out: 187.5 wake-ups/s at 93.75 buffers/s
        // print as 2.00 per buffer.
        if (buffersPerSecond > 0) {
            std::printf(" (%.2f per buffer)", wakes / buffersPerSecond);
        }
        std::printf(", %5.1f preemptions/s\n", (t.usage.switches - t.usage.voluntary) / seconds);
    }
}

} // namespace orvane::latency
