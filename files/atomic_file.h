// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace orvane {

// Writes a file the way a careful user expects, so that an earlier file at the
// target survives any failure or cancel and a half-written file never poses
// as a whole one:
// - A regular file (new or replacing one) is written to an unnamed temporary
//   file in the target's folder (O_TMPFILE) that gets a name only once
//   Commit() has it complete, so nothing is left behind even by a crash;
//   where the file system has no unnamed files, a temporary file with a short
//   hidden name is used and removed again on SIGHUP, SIGINT and SIGTERM.
// - A symbolic link is followed: the file it points to is replaced, in its
//   own folder, and the link stays.
// - A replaced file keeps its owner and permission bits; a regular file whose
//   permission bits make it read-only is refused, also for root.
// - A target that is not a regular file (a device, a named pipe) is written
//   directly, as a plain write would.
// - A file that cannot be replaced without losing something (its folder is
//   not writable, it has further hard links, or its owner could not be kept)
//   is overwritten in place instead, but only once the whole new content is
//   ready: it is first written to an unnamed temporary file (in the target's
//   folder where that is writable, else in the temporary folder, TMPDIR or
//   /tmp), then room for it is reserved in the target, and only then is it
//   copied over the old content. A failure or cancel before that, a full disk
//   included, leaves the old file as it was; a crash during the copy itself
//   leaves it partly new.
// Errors raise FileError with the system's reason, FileInterrupted where a
// signal interrupted a wait and Options::stopRequested asked to stop.
class AtomicFile {
public:
    struct Options {
        // Use a named temporary file even where unnamed ones work (tests).
        bool namedTemporary = false;
        // Make sure of the room for an in-place overwrite by the free space
        // alone, as where the file system cannot reserve space (tests).
        bool freeSpaceCheckOnly = false;
        // Asked when a signal interrupts a blocking open or write (a named
        // pipe without a reader, a pipe nobody empties): true ends the write
        // with FileInterrupted, false (or none given) goes on waiting.
        std::function<bool()> stopRequested = {};
    };

    explicit AtomicFile(std::filesystem::path target);
    AtomicFile(std::filesystem::path target, Options options);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(const void* data, std::size_t size);
    // Flushes, closes and puts the file in place of the target.
    void Commit();
    // Closes and removes the temporary file (also done by the destructor). A
    // target written directly keeps what was written; any other keeps its
    // earlier content.
    void Discard() noexcept;

    // How the data reaches the target.
    enum class Way { Unnamed, Named, InPlace, Direct };
    Way WayChosen() const { return way_; }
    // The named temporary file (empty unless one was needed).
    const std::filesystem::path& TemporaryPath() const { return temp_; }

private:
    void Open();
    void OpenReplacement(const struct stat* existing);
    void OpenTemporary(const std::filesystem::path& folder);
    void OpenNamedTemporary(const std::filesystem::path& folder);
    void OpenInPlace(const std::filesystem::path& stagingFolder);
    int OpenTarget(int flags);
    bool StopRequested() const { return options_.stopRequested && options_.stopRequested(); }
    std::string TemporaryErrorText(int err) const;
    std::string WriteErrorText(int err) const;
    void LinkUnnamed();
    void CopyIntoPlace();

    std::filesystem::path shown_;  // the name the caller gave, for messages
    std::filesystem::path target_; // the file to write, links followed
    std::filesystem::path temp_;
    std::filesystem::path stagedElsewhere_; // the other folder of an in-place write
    Options options_;
    Way way_ = Way::Unnamed;
    int fd_ = -1;       // the file that Write fills
    int targetFd_ = -1; // the target of an in-place write
    std::size_t written_ = 0;
};

} // namespace orvane
