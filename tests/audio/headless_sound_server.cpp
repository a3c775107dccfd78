// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_sound_server.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFifoBytes = 1 << 20;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

} // namespace

bool HeadlessSoundServer::Start(int rate) {
    Stop();
    error_.clear();
    rate_ = rate;
    char templ[] = "/tmp/orvane-sound-XXXXXX";
    if (!::mkdtemp(templ)) {
        error_ = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    dir_ = templ;
    const std::string runtime = dir_ + "/pulse";
    const std::string fifo = dir_ + "/sink.fifo";
    const std::string socket = runtime + "/native";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);

    const std::string sink = "module-pipe-sink sink_name=capture file=" + fifo +
                             " format=s16le rate=" + std::to_string(rate) +
                             " channels=2 use_system_clock_for_timing=yes"
                             " sink_properties=device.description=Capture";
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are allowed in a threaded process.
    const std::string program = FindOnPath("pulseaudio");
    if (program.empty()) {
        error_ = "pulseaudio is not installed (not found on PATH)";
        return false;
    }
    std::vector<std::string> args = {"pulseaudio",
                                     "-n",
                                     "--daemonize=no",
                                     "--exit-idle-time=-1",
                                     "--use-pid-file=no",
                                     "--disallow-exit",
                                     "-L",
                                     "module-native-protocol-unix auth-anonymous=1",
                                     "-L",
                                     sink};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "HOME=", 5) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("HOME=" + dir_); // its cookie and state stay in the folder
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    const std::string log = dir_ + "/server.log";
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = std::string("fork failed: ") + std::strerror(errno);
        if (logFd >= 0) {
            ::close(logFd);
        }
        return false;
    }
    if (pid == 0) {
        // The server ends with the test process, also where that ends
        // without this helper's destructor (a sanitizer's report, a crash).
        // The signal follows the thread that forked: the tests start their
        // servers from the thread that runs them.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // a frozen server would not see a SIGTERM
        if (::getppid() != parent) {
            ::_exit(127); // it ended before the line above
        }
        if (logFd >= 0) {
            ::dup2(logFd, STDOUT_FILENO); // dup2 clears close-on-exec on the copies
            ::dup2(logFd, STDERR_FILENO);
        }
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (logFd >= 0) {
        ::close(logFd);
    }
    pid_ = pid;

    // Wait for the socket and the FIFO, or for the server to give up.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(Exists(socket) && Exists(fifo))) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the sound server exited at once: " + ServerLog();
            return false;
        }
        if (Clock::now() > deadline) {
            error_ = "the sound server did not come up within 10 s: " + ServerLog();
            Stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = std::string("cannot read the sink's FIFO: ") + std::strerror(errno);
        Stop();
        return false;
    }
    // The sink is paced by the clock, not by its reader: what does not fit
    // into the FIFO is dropped. The default 64 KiB last 170 ms at 96 kHz, so
    // a reader held up that long on a loaded machine would miss frames that
    // did play. The larger FIFO rides out seconds (unprivileged processes
    // may go up to 1 MiB); should the system refuse, the default remains.
    ::fcntl(fd, F_SETPIPE_SZ, kFifoBytes);
    stopReading_ = false;
    reader_ = std::thread([this, fd] { ReadLoop(fd); });
    return true;
}

void HeadlessSoundServer::ReadLoop(int fd) {
    readerTid_ = static_cast<pid_t>(::syscall(SYS_gettid));
    std::vector<std::uint8_t> chunk(65536);
    while (!stopReading_) {
        const auto heldUntil = Clock::time_point(Clock::duration(heldUntil_.load()));
        if (Clock::now() < heldUntil) {
            std::this_thread::sleep_until(heldUntil);
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) {
            continue;
        }
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            std::lock_guard lock(mutex_);
            captured_.insert(captured_.end(), chunk.begin(), chunk.begin() + n);
        } else if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // no writer yet
        }
    }
    ::close(fd);
}

void HeadlessSoundServer::Stop() {
    stopReading_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
    readerTid_ = 0;
    if (pid_ > 0) {
        ::kill(pid_, SIGCONT); // a frozen server would not see the SIGTERM
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
    }
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
}

void HeadlessSoundServer::HoldReader(std::chrono::milliseconds duration) {
    heldUntil_ = (Clock::now() + duration).time_since_epoch().count();
}

bool HeadlessSoundServer::Freeze() {
    return pid_ > 0 && ::kill(pid_, SIGSTOP) == 0;
}

bool HeadlessSoundServer::Thaw() {
    return pid_ > 0 && ::kill(pid_, SIGCONT) == 0;
}

std::string HeadlessSoundServer::ServerLog() const {
    std::ifstream in(dir_ + "/server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t HeadlessSoundServer::CapturedBytes() {
    std::lock_guard lock(mutex_);
    return captured_.size();
}

std::vector<std::uint8_t> HeadlessSoundServer::Captured() {
    std::lock_guard lock(mutex_);
    return captured_;
}

void HeadlessSoundServer::ClearCaptured() {
    std::lock_guard lock(mutex_);
    captured_.clear();
}

} // namespace orvane::test
