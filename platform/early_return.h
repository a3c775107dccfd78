// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace orvane {

// A sound card's driver takes a buffer's sound over before it is heard and
// hands the buffer back then, so a program refilling a short ring can be
// late by the driver's own store of sound without a gap. The streams keep
// such a store where the ring alone is short: counting the queued buffers,
// the device holds at least this much sound.
inline constexpr std::uint32_t kDeviceHoldsMs = 100;

// Frames by which a buffer may come back before its last frame is heard,
// for a client that has queued up to `queuedFrames` at once.
constexpr std::uint64_t EarlyReturnFrames(std::uint64_t queuedFrames, std::uint32_t rate) {
    const std::uint64_t held = std::uint64_t{rate} * kDeviceHoldsMs / 1000;
    return queuedFrames < held ? held - queuedFrames : 0;
}

// The frame whose playing makes the oldest queued buffer (ending at
// `endFrame`) due. Only while a later buffer is queued may it come back
// early: the last one comes back when it has been heard, so that closing
// the device then cuts nothing off.
constexpr std::uint64_t ReturnDueAt(std::uint64_t endFrame, std::uint64_t earlyFrames,
                                    bool laterQueued) {
    const std::uint64_t early = laterQueued ? earlyFrames : 0;
    return endFrame > early ? endFrame - early : 0;
}

} // namespace orvane
