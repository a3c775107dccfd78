#include "bench/audio/process_usage.h"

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
    if (schedstat >> ns) {
        u.cpu = ns * 1e-9;
    }
    std::ifstream status(task / "status");
    std::string key;
    while (status >> key) {
        if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
            double n = 0;
            status >> n;
            u.switches += n;
        }
    }
    return u;
}

} // namespace

Usage UsageOf(const rusage& usage) {
    return {usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6,
            static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw)};
}

Usage ProcessUsage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return UsageOf(usage);
}

Usage OtherProcessUsage(pid_t pid) {
    Usage u;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ignored;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
        const Usage t = TaskUsage(task.path());
        u.cpu += t.cpu;
        u.switches += t.switches;
    }
    return u;
}

Usage ThreadUsage(pid_t tid) {
    return tid > 0 ? TaskUsage("/proc/self/task/" + std::to_string(tid)) : Usage{};
}

} // namespace orvane::latency
