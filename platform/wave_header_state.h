// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/wave_out.h"

namespace orvane {

// The flag bits of a header on its way through a service: prepared, queued
// on the device, returned done. Every service keeps them the same way.

// Why a header cannot be queued now (Unprepared, or StillPlaying while the
// device holds it or the stream's queue is full); Ok when it can.
inline WaveResult WriteRefusal(const WaveHeader& header, bool queueFull) {
    if (!(header.flags & kHeaderPrepared)) {
        return wave_result::Unprepared;
    }
    if ((header.flags & kHeaderInQueue) || queueFull) {
        return wave_result::StillPlaying;
    }
    return wave_result::Ok;
}

// StillPlaying while the device holds the buffer, Ok otherwise.
inline WaveResult UnprepareRefusal(const WaveHeader& header) {
    return (header.flags & kHeaderInQueue) ? wave_result::StillPlaying : wave_result::Ok;
}

inline void MarkQueued(WaveHeader& header) {
    header.flags = (header.flags & ~kHeaderDone) | kHeaderInQueue;
}

inline void MarkReturned(WaveHeader& header) {
    header.flags = (header.flags & ~kHeaderInQueue) | kHeaderDone;
}

} // namespace orvane
