// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/files/temp_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace orvane::test {

// A small tmpfs of its own, to run a disk full for real. Mounting needs root
// (CAP_SYS_ADMIN); where that is refused, Mounted() is false and
// WhyNotMounted() says why, for GTEST_SKIP. The file system's root belongs to
// root with mode 0755: not writable for anyone else.
class SmallFileSystem {
public:
    explicit SmallFileSystem(std::size_t bytes) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            whyNot_ = std::string("cannot mount a small tmpfs to fill (") + std::strerror(errno) +
                      "); a full disk is tested only where mounting is allowed "
                      "(root with CAP_SYS_ADMIN)";
    }
    ~SmallFileSystem() {
        if (mounted_)
            ::umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNotMounted() const { return whyNot_; }
    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }
    std::vector<std::string> Entries() const { return folder_.Entries(); }

    std::uint64_t FreeBytes() const {
        struct statvfs fs {};
        ::statvfs(Path().c_str(), &fs);
        return static_cast<std::uint64_t>(fs.f_bfree) * fs.f_frsize;
    }

    // Takes all free space but `left` bytes with the file "filler"; returns
    // false when it cannot.
    bool FillLeaving(std::uint64_t left) {
        const std::uint64_t free = FreeBytes();
        if (free <= left)
            return free == left;
        const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool done = fd >= 0 && ::posix_fallocate(fd, 0, static_cast<off_t>(free - left)) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    }
    void Unfill() { std::filesystem::remove(folder_ / "filler"); }

private:
    TempFolder folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

} // namespace orvane::test
