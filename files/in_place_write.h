// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace orvane {

// How the room for an in-place overwrite is made sure of.
enum class RoomCheck {
    // Reserve the blocks (fallocate, keeping the file's length); where the file
    // system cannot reserve, compare its free space instead.
    Reserve,
    // Compare the free space only, as on a file system that cannot reserve.
    FreeSpaceOnly,
};

// Makes sure that size bytes can be written over the file open as fd before
// one byte of it changes: a full disk or an exhausted quota is found here, not
// halfway through the old content. Returns 0 or the errno of the refusal
// (ENOSPC where the free space is too small).
int ReserveRoomInPlace(int fd, std::uint64_t size, RoomCheck check);

// Copies the first size bytes of from (read from its start) over the start of
// to. Returns 0 or the errno of the failed read or write.
int CopyContents(int from, int to, std::uint64_t size);

} // namespace orvane
