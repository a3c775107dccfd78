// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/in_place_write.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace orvane {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// The space the file system has left for us: root may use the blocks kept in
// reserve for it, others may not.
std::uint64_t FreeBytes(const struct statvfs& fs) {
    const std::uint64_t blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    return blocks * fs.f_frsize;
}

} // namespace

int ReserveRoomInPlace(int fd, std::uint64_t size, RoomCheck check) {
    if (size == 0)
        return 0;
    if (check == RoomCheck::Reserve) {
        // FALLOC_FL_KEEP_SIZE allocates the holes and the blocks past the end
        // without changing the length or a byte of the file, so that the old
        // content stays whole until it is overwritten. (A copy-on-write file
        // system may still need fresh blocks for the overwrite itself; that
        // cannot be reserved from here.)
        int result;
        do
            result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
        while (result != 0 && errno == EINTR);
        if (result == 0)
            return 0;
        const int err = errno;
        if (err != EOPNOTSUPP && err != ENOSYS) {
            // What was reserved before the refusal lies past the file's end:
            // give it back rather than leave a full disk fuller. That changes
            // no byte of the file either.
            struct stat st {};
            if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < size)
                ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, st.st_size,
                            static_cast<off_t>(size) - st.st_size);
            return err;
        }
    }
    // The file system cannot reserve (posix_fallocate would emulate that by
    // writing zeros over the file, the very change to be avoided): compare its
    // free space with what the file has to grow by. That is a check, not a
    // reservation; another program may take the space in between, and a quota
    // is not seen.
    struct stat st {};
    struct statvfs fs {};
    if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &fs) != 0)
        return errno;
    const std::uint64_t held = static_cast<std::uint64_t>(st.st_blocks) * 512;
    const std::uint64_t growth = size > held ? size - held : 0;
    return growth > FreeBytes(fs) ? ENOSPC : 0;
}

int CopyContents(int from, int to, std::uint64_t size) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyChunk)));
    std::uint64_t done = 0;
    while (done < size) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer.size()));
        const ssize_t got = ::pread(from, buffer.data(), want, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO; // the prepared file cannot be shorter
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::pwrite(to, buffer.data() + put, static_cast<std::size_t>(got - put),
                                       static_cast<off_t>(done) + put);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            put += n;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return 0;
}

} // namespace orvane
