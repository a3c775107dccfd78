// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wave_out.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;

namespace orvane {

// Results of the services on the sound server: a result below 0 is the
// negated error code of the server's client library, kServerNoAnswer a
// server that took longer than the caller's patience.
inline constexpr WaveResult kServerNoAnswer = -1000;

// The text of such a result (and of the common results).
std::string PulseErrorText(WaveResult result);

// One connection to the sound server on a threaded main loop of its own.
// Every call into the library is made with the loop locked (LoopLock) or
// from a callback, which runs on the loop's thread with the lock held.
// Waits are bounded: a server that does not answer is given up and its
// connection torn down on this side only, which needs no answer from it.
class PulseConnection {
public:
    PulseConnection() = default;
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;
    // Disconnects and ends the loop's thread; the owner has released its
    // streams and events (with the loop locked) before.
    ~PulseConnection();

    // Starts the loop and connects to the server (never starting one on
    // demand). Ok once the connection is ready; otherwise the reason, and
    // kServerNoAnswer after `patience`.
    WaveResult Connect(const char* clientName, std::chrono::milliseconds patience);

    // Called on the loop's thread (lock held) when a ready connection fails,
    // with the reason as a result code.
    std::function<void(WaveResult)> onLost;

    pa_threaded_mainloop* Loop() const { return loop_; }
    pa_context* Context() const { return context_; }
    // The library's last error on this connection, as a result code.
    WaveResult LastError() const;

    // Evaluates `ready` with the loop locked until it is true (true), or the
    // patience has run out (false). Callbacks that change what it looks at
    // call Signal.
    bool WaitUntil(const std::function<bool()>& ready, std::chrono::milliseconds patience);
    void Signal();

    // Holds the loop's lock (never taken on the loop's own thread).
    class LoopLock {
    public:
        explicit LoopLock(const PulseConnection& connection);
        ~LoopLock();
        LoopLock(const LoopLock&) = delete;
        LoopLock& operator=(const LoopLock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

private:
    static void ContextStateChanged(pa_context* context, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
    bool ready_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
};

} // namespace orvane
