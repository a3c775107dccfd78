// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace orvane::test {

// A private PulseAudio server without a sound card: its only sink, "capture"
// (described as "Capture"), writes 16-bit little-endian stereo at one rate
// into a FIFO, paced by the system clock, and this object reads the FIFO from
// the moment the server is up.
// Start points this process at the server (XDG_RUNTIME_DIR,
// PULSE_RUNTIME_PATH, PULSE_SERVER), so ALSA's default device reaches it
// through the pulse plugin; it must run before the process first uses ALSA.
class HeadlessSoundServer {
public:
    HeadlessSoundServer() = default;
    HeadlessSoundServer(const HeadlessSoundServer&) = delete;
    HeadlessSoundServer& operator=(const HeadlessSoundServer&) = delete;
    ~HeadlessSoundServer() { Stop(); }

    // Starts the server with its sink at `rate`; waits at most 10 s for it.
    // False with Error() telling why (the server's own output included).
    bool Start(int rate);
    // Stops the reader and the server (by its PID), removes the folder.
    void Stop();

    // Stops and continues the server's process (SIGSTOP, SIGCONT): a server
    // that does not answer.
    bool Freeze();
    bool Thaw();

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    int Rate() const { return rate_; }
    const std::string& Error() const { return error_; }

    // Bytes read from the sink so far.
    std::size_t CapturedBytes();
    std::vector<std::uint8_t> Captured();
    // Forgets what was read so far.
    void ClearCaptured();
    // Keeps the reader from reading for `duration` from now, as a reader
    // starved on a loaded machine; returns at once.
    void HoldReader(std::chrono::milliseconds duration);
    // The thread of this process that reads the sink (it stands for the
    // sound card, so a measurement of the client leaves it out); 0 until it
    // runs.
    pid_t ReaderThread() const { return readerTid_; }

private:
    void ReadLoop(int fd);
    std::string ServerLog() const;

    std::string dir_;
    pid_t pid_ = -1;
    int rate_ = 0;
    std::string error_;
    std::thread reader_;
    std::atomic<pid_t> readerTid_{0};
    std::atomic<bool> stopReading_{false};
    std::atomic<std::chrono::steady_clock::rep> heldUntil_{0}; // steady_clock ticks
    std::mutex mutex_;
    std::vector<std::uint8_t> captured_;
};

} // namespace orvane::test
