#pragma once

// A private, headless sound server whose only output is a pipe: what a client
// plays on ALSA's "default" device arrives here as raw 16-bit stereo bytes,
// paced in real time. Starts only where the pulseaudio program is installed.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvane::test {

class PulseCapture {
public:
    explicit PulseCapture(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~PulseCapture() { Stop(); }
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    static bool Available() { return ::access("/usr/bin/pulseaudio", X_OK) == 0; }

    // Starts the server with its sink at rate; false when it does not come up.
    // Clients started afterwards (environ) find it.
    bool Start(int rate) {
        const auto fifo = folder_ / "sink.fifo";
        if (::mkfifo(fifo.c_str(), 0600) != 0)
            return false;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        ::setenv("PULSE_RUNTIME_PATH", folder_.c_str(), 1);
        std::vector<std::string> args = {
            "/usr/bin/pulseaudio",
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--use-pid-file=no",
            "--log-target=file:" + (folder_ / "server.log").string(),
            "-L",
            "module-native-protocol-unix auth-anonymous=1",
            "-L",
            "module-pipe-sink sink_name=capture file=" + fifo.string() + " format=s16le rate=" +
                std::to_string(rate) + " channels=2 use_system_clock_for_timing=yes"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&server_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        reader_ = std::thread([this, fifo] {
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            if (fd < 0)
                return;
            std::uint8_t buf[8192];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                bytes_.insert(bytes_.end(), buf, buf + n);
            }
            ::close(fd);
        });
        // Ready once the sink writes and the server's socket exists.
        for (int i = 0; i < 500; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::filesystem::exists(folder_ / "native") && Captured().size() > 0)
                return true;
        }
        return false;
    }

    std::vector<std::uint8_t> Captured() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

    void Stop() {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            int status = 0;
            ::waitpid(server_, &status, 0);
            server_ = -1;
        }
        if (reader_.joinable()) {
            // A reader still waiting for the writer is released by opening the
            // pipe once ourselves.
            const int fd = ::open((folder_ / "sink.fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            reader_.join();
        }
    }

private:
    std::filesystem::path folder_;
    pid_t server_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace orvane::test
