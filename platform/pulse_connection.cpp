// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pulse_connection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/thread-mainloop.h>

namespace orvane {

// Runs a PulseAudio context on its own loop thread and turns its state callbacks into waits with a
// deadline. Connect builds the loop and context, starts the thread and waits in WaitUntil, while
// ContextStateChanged wakes it through Signal. The loop's lock guards the library's objects and
// ready_; mutex_ guards only generation_. Results below 0 are negated library codes, except
// kServerNoAnswer, which has to be tested before them when a text is chosen.
std::string PulseErrorText(WaveResult result) {
    if (result == kServerNoAnswer) {
        return "The sound server does not answer.";
    }
    if (result < 0) {
        return std::string("The sound server reports: ") + pa_strerror(-result) + ".";
    }
    return CommonWaveErrorText(result);
}

PulseConnection::~PulseConnection() {
    if (!loop_) {
        return;
    }
    if (context_) {
        // The loop's thread exists only after a successful start; before that there is nobody to
        // lock out.
        if (started_) {
            pa_threaded_mainloop_lock(loop_);
        }
        // Removed first, so that disconnecting does not call back into an object being destroyed.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
        if (started_) {
            pa_threaded_mainloop_unlock(loop_);
        }
    }
    // Stopping waits for the thread to end, so the lock must have been released above.
    if (started_) {
        // The loop's thread only waits in poll (it never waits for the
        // server), so it ends at once even when the server is frozen.
        pa_threaded_mainloop_stop(loop_);
    }
    pa_threaded_mainloop_free(loop_);
}

// Call once per object: loop_ and context_ are overwritten, not freed. Early returns leave what
// was created to the destructor.
WaveResult PulseConnection::Connect(const char* clientName, std::chrono::milliseconds patience) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        return wave_result::NoMemory;
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName);
    if (!context_) {
        return wave_result::NoMemory;
    }
    pa_context_set_state_callback(context_, ContextStateChanged, this);
    // Before the loop runs no callback can come, so no lock is needed yet.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return LastError();
    }
    if (pa_threaded_mainloop_start(loop_) < 0) {
        return wave_result::NoMemory;
    }
    started_ = true;
    bool failed = false;
    const bool settled = WaitUntil(
        [&] {
            const pa_context_state_t state = pa_context_get_state(context_);
            failed = !PA_CONTEXT_IS_GOOD(state);
            return failed || state == PA_CONTEXT_READY;
        },
        patience);
    if (!settled) {
        return kServerNoAnswer;
    }
    if (failed) {
        return LastError();
    }
    // Until ready_ is set, a failing connection is reported by the return value alone and onLost
    // stays silent.
    LoopLock lock(*this);
    ready_ = true;
    return wave_result::Ok;
}

WaveResult PulseConnection::LastError() const {
    const int error = context_ ? pa_context_errno(context_) : 0;
    // Without a recorded error the code is 0, which would read as success, so an unknown error
    // takes its place.
    return error > 0 ? -error : -PA_ERR_UNKNOWN;
}

void PulseConnection::ContextStateChanged(pa_context* context, void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    if (connection->ready_ && !PA_CONTEXT_IS_GOOD(state)) {
        // Cleared before the call, so a lost connection is reported once even if further state
        // changes follow.
        connection->ready_ = false;
        if (connection->onLost) {
            connection->onLost(connection->LastError());
        }
    }
    connection->Signal();
}

bool PulseConnection::WaitUntil(const std::function<bool()>& ready,
                                std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        std::uint64_t seen = 0;
        {
            std::lock_guard guard(mutex_);
            // Noted before the condition is checked. If a callback signals between the check and
            // the wait, generation_ has moved on, say from 7 to 8, and the wait ends at once.
            seen = generation_;
        }
        {
            LoopLock lock(*this);
            if (ready()) {
                return true;
            }
        }
        // The loop's lock is not held here, so a callback can always signal.
        std::unique_lock guard(mutex_);
        if (!changed_.wait_until(guard, deadline, [&] { return generation_ != seen; })) {
            // Callbacks take mutex_ while holding the loop's lock, so taking the two in the
            // opposite order here could deadlock. The last check catches a change that came right
            // at the deadline.
            guard.unlock();
            LoopLock lock(*this);
            return ready();
        }
    }
}

void PulseConnection::Signal() {
    {
        std::lock_guard guard(mutex_);
        ++generation_;
    }
    changed_.notify_all();
}

PulseConnection::LoopLock::LoopLock(const PulseConnection& connection) : loop_(connection.loop_) {
    pa_threaded_mainloop_lock(loop_);
}

PulseConnection::LoopLock::~LoopLock() {
    pa_threaded_mainloop_unlock(loop_);
}

} // namespace orvane
