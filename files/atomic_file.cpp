// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/atomic_file.h"

#include "files/file_error.h"
#include "files/in_place_write.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

constexpr int kMaxLinks = 40; // as the kernel follows them
constexpr std::array kEndingSignals = {SIGHUP, SIGINT, SIGTERM};

std::string CreateErrorText(const std::filesystem::path& target, int err) {
    return "Cannot create file \"" + target.string() + "\". " + std::strerror(err);
}

std::string WriteErrorText(const std::filesystem::path& target, int err) {
    return "Cannot write file \"" + target.string() + "\". " + std::strerror(err);
}

// The temporary folder for the new content of a file whose own folder is not
// writable: TMPDIR, else /tmp.
std::filesystem::path TemporaryFolder() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : folder;
}

// The signals that end the program wait while a temporary name exists only
// for a moment (between creating and registering it, between linking and
// renaming it).
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : kEndingSignals)
            sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t before_;
};

// --- Named temporary files removed when a signal ends the program ----------

struct TemporarySlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
std::array<TemporarySlot, 16> gTemporaries;
std::array<struct sigaction, kEndingSignals.size()> gPreviousActions;
std::mutex gInstallMutex;

void RemoveTemporariesOnSignal(int signal, siginfo_t* info, void* context) {
    std::size_t i = 0;
    while (i < kEndingSignals.size() && kEndingSignals[i] != signal)
        ++i;
    const struct sigaction& previous = gPreviousActions[i];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        return;
    if ((previous.sa_flags & SA_SIGINFO) || previous.sa_handler != SIG_DFL) {
        // The program handles this signal itself and discards its files.
        if (previous.sa_flags & SA_SIGINFO)
            previous.sa_sigaction(signal, info, context);
        else
            previous.sa_handler(signal);
        return;
    }
    // The signal ends the program: no temporary file may stay behind.
    for (TemporarySlot& slot : gTemporaries)
        if (slot.used.load(std::memory_order_acquire))
            ::unlink(slot.path);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Puts the handler in front of whatever handles the ending signals now
// (again, should the program have replaced it since).
void WatchEndingSignals() {
    std::lock_guard lock(gInstallMutex);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction current {};
        sigaction(kEndingSignals[i], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == RemoveTemporariesOnSignal)
            continue;
        gPreviousActions[i] = current;
        struct sigaction action {};
        action.sa_sigaction = RemoveTemporariesOnSignal;
        // A handler of the program's own that interrupts blocking calls (to
        // stop waiting for a pipe's reader) keeps doing so.
        const bool ownHandler = (current.sa_flags & SA_SIGINFO) ||
                                (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN);
        action.sa_flags =
            SA_SIGINFO | (ownHandler && !(current.sa_flags & SA_RESTART) ? 0 : SA_RESTART);
        sigemptyset(&action.sa_mask);
        for (int s : kEndingSignals)
            sigaddset(&action.sa_mask, s);
        sigaction(kEndingSignals[i], &action, nullptr);
    }
}

void RegisterTemporary(const std::filesystem::path& path) {
    if (path.native().size() >= PATH_MAX)
        return;
    for (TemporarySlot& slot : gTemporaries) {
        if (slot.used.load(std::memory_order_acquire))
            continue;
        std::memcpy(slot.path, path.c_str(), path.native().size() + 1);
        slot.used.store(true, std::memory_order_release);
        return;
    }
}

void ForgetTemporary(const std::filesystem::path& path) {
    for (TemporarySlot& slot : gTemporaries)
        if (slot.used.load(std::memory_order_acquire) && path.native() == slot.path)
            slot.used.store(false, std::memory_order_release);
}

// --- Names -----------------------------------------------------------------

// A short hidden name, so that a target name near the system's limit still
// leaves room: ".orv-" and six letters or digits.
std::string ShortTemporaryName() {
    static std::atomic<std::uint64_t> serial{0};
    std::uint64_t x = (static_cast<std::uint64_t>(::getpid()) << 32) ^
                      static_cast<std::uint64_t>(std::time(nullptr)) ^
                      (serial.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(".orv-");
    for (int i = 0; i < 6; ++i) {
        name += kLetters[x % 36];
        x /= 36;
    }
    return name;
}

// The file a name finally refers to, symbolic links followed; it need not
// exist (a dangling link names the file to create).
std::filesystem::path FollowLinks(std::filesystem::path path, const std::filesystem::path& shown) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::array<char, PATH_MAX> buffer{};
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return path;
        const std::filesystem::path next(std::string(buffer.data(), static_cast<std::size_t>(n)));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    throw FileError(CreateErrorText(shown, ELOOP));
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

} // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : AtomicFile(std::move(target), Options{}) {}

AtomicFile::AtomicFile(std::filesystem::path target, Options options)
    : shown_(std::move(target)), options_(std::move(options)) {
    try {
        Open();
    } catch (...) {
        Discard(); // the destructor does not run for a constructor that throws
        throw;
    }
}

void AtomicFile::Open() {
    struct stat st {};
    if (::stat(shown_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            throw FileError(CreateErrorText(shown_, errno));
        target_ = FollowLinks(shown_, shown_);
        OpenReplacement(nullptr);
        return;
    }
    if (S_ISDIR(st.st_mode))
        throw FileError(CreateErrorText(shown_, EISDIR));
    if (!S_ISREG(st.st_mode)) {
        // A device or a named pipe: there is nothing to replace, only to write
        // to, as a plain write does.
        target_ = shown_;
        way_ = Way::Direct;
        fd_ = OpenTarget(O_WRONLY | O_TRUNC);
        return;
    }
    target_ = FollowLinks(shown_, shown_);
    OpenReplacement(&st);
}

void AtomicFile::OpenReplacement(const struct stat* existing) {
    const std::filesystem::path folder = FolderOf(target_);
    if (existing) {
        // Refused where a shell's redirection would be, and for root too when
        // no write bit is set at all: the file says it is not to be changed.
        const bool root = ::geteuid() == 0;
        if (root ? (existing->st_mode & 0222) == 0
                 : ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            throw FileError("Cannot write file \"" + shown_.string() + "\". The file is " +
                            ((existing->st_mode & 0222) == 0 ? "read-only." : "not writable."));
        // Replacing the file would split its hard links, and a folder we may
        // not write cannot take a new file: overwrite it in place, once the new
        // content is ready elsewhere.
        const bool folderWritable =
            ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        if (existing->st_nlink > 1 || !folderWritable) {
            OpenInPlace(folderWritable ? folder : TemporaryFolder());
            return;
        }
    }
    OpenTemporary(folder);
    way_ = temp_.empty() ? Way::Unnamed : Way::Named;
    if (existing) {
        // Another user's file whose owner cannot be kept: overwrite it in place
        // rather than hand it over to us; the temporary file holds the new
        // content until then.
        const bool ownerChanges =
            existing->st_uid != ::geteuid() || existing->st_gid != ::getegid();
        if (ownerChanges && ::fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
            way_ = Way::InPlace;
            targetFd_ = OpenTarget(O_WRONLY);
            return;
        }
        ::fchmod(fd_, existing->st_mode & 07777); // after fchown, which clears set-id bits
    }
}

// An unnamed file in folder where the file system has them, else a named one.
// Opened for reading too: an in-place write copies it back.
void AtomicFile::OpenTemporary(const std::filesystem::path& folder) {
    if (!options_.namedTemporary) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw FileError(TemporaryErrorText(errno));
    }
    OpenNamedTemporary(folder);
}

void AtomicFile::OpenNamedTemporary(const std::filesystem::path& folder) {
    WatchEndingSignals();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder / ShortTemporaryName();
        EndingSignalsHeld held;
        // 0666 less the umask: the same permissions a directly created file gets.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            RegisterTemporary(candidate);
            fd_ = fd;
            temp_ = candidate;
            return;
        }
        if (errno != EEXIST)
            throw FileError(TemporaryErrorText(errno));
    }
    throw FileError(TemporaryErrorText(EEXIST));
}

void AtomicFile::OpenInPlace(const std::filesystem::path& stagingFolder) {
    way_ = Way::InPlace;
    // Opened now (nothing changes yet) so that a refusal comes before the work.
    targetFd_ = OpenTarget(O_WRONLY);
    if (stagingFolder != FolderOf(target_))
        stagedElsewhere_ = stagingFolder;
    OpenTemporary(stagingFolder);
}

int AtomicFile::OpenTarget(int flags) {
    // A named pipe waits here for its reader, which may never come.
    if (way_ == Way::Direct && StopRequested())
        throw FileInterrupted(CreateErrorText(shown_, EINTR));
    for (;;) {
        const int fd = ::open(target_.c_str(), flags | O_CLOEXEC);
        if (fd >= 0)
            return fd;
        if (errno != EINTR)
            throw FileError(CreateErrorText(shown_, errno));
        if (StopRequested())
            throw FileInterrupted(CreateErrorText(shown_, EINTR));
    }
}

std::string AtomicFile::TemporaryErrorText(int err) const {
    if (stagedElsewhere_.empty())
        return CreateErrorText(shown_, err);
    return "Cannot write file \"" + shown_.string() +
           "\": its new content cannot be prepared in the temporary folder \"" +
           stagedElsewhere_.string() + "\". " + std::strerror(err);
}

std::string AtomicFile::WriteErrorText(int err) const {
    if (stagedElsewhere_.empty())
        return orvane::WriteErrorText(shown_, err);
    return "Cannot write file \"" + shown_.string() + "\" (its new content is prepared in \"" +
           stagedElsewhere_.string() + "\" first). " + std::strerror(err);
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0)
        throw FileError(WriteErrorText(EBADF));
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno != EINTR)
                throw FileError(WriteErrorText(errno));
            if (StopRequested())
                throw FileInterrupted(WriteErrorText(EINTR));
            continue;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
        // A signal that comes once part of the data is in a pipe cuts the
        // write short instead of failing it.
        if (size > 0 && StopRequested())
            throw FileInterrupted(WriteErrorText(EINTR));
    }
}

void AtomicFile::LinkUnnamed() {
    // linkat cannot replace a file: the complete file gets a short temporary
    // name that is at once renamed over the target.
    const std::filesystem::path folder = FolderOf(target_);
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    EndingSignalsHeld held;
    std::filesystem::path name;
    for (int attempt = 0;; ++attempt) {
        name = folder / ShortTemporaryName();
        if (::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        // Without /proc only a privileged process may name the file by its descriptor.
        if (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            break;
        if (errno != EEXIST || attempt == 100)
            throw FileError(CreateErrorText(shown_, errno));
    }
    if (std::rename(name.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(name.c_str());
        throw FileError(CreateErrorText(shown_, err));
    }
}

// The new content is complete in the temporary file. Nothing of the target has
// changed so far; only once the room for the new content is sure is it
// copied over the old.
void AtomicFile::CopyIntoPlace() {
    const RoomCheck check =
        options_.freeSpaceCheckOnly ? RoomCheck::FreeSpaceOnly : RoomCheck::Reserve;
    if (const int err = ReserveRoomInPlace(targetFd_, written_, check))
        throw FileError(orvane::WriteErrorText(shown_, err));
    if (const int err = CopyContents(fd_, targetFd_, written_))
        throw FileError(orvane::WriteErrorText(shown_, err));
    if (::ftruncate(targetFd_, static_cast<off_t>(written_)) != 0 ||
        (::fsync(targetFd_) != 0 && errno != EINVAL))
        throw FileError(orvane::WriteErrorText(shown_, errno));
    const int fd = targetFd_;
    targetFd_ = -1;
    if (::close(fd) != 0)
        throw FileError(orvane::WriteErrorText(shown_, errno));
}

void AtomicFile::Commit() {
    if (fd_ < 0)
        throw FileError(WriteErrorText(EBADF));
    if (way_ == Way::InPlace) {
        // The temporary file goes whether the copy succeeds or fails.
        const std::unique_ptr<AtomicFile, void (*)(AtomicFile*)> discard(
            this, [](AtomicFile* file) { file->Discard(); });
        CopyIntoPlace();
        return;
    }
    // The data must be on disk before the name moves, or a crash could leave an
    // empty file where the earlier one was. (Devices and pipes cannot sync.)
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        throw FileError(WriteErrorText(errno));
    if (way_ == Way::Unnamed) {
        try {
            LinkUnnamed();
        } catch (...) {
            Discard();
            throw;
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        Discard();
        throw FileError(WriteErrorText(err));
    }
    if (way_ == Way::Named) {
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            Discard();
            throw FileError(CreateErrorText(shown_, err));
        }
        ForgetTemporary(temp_);
        temp_.clear();
    }
}

void AtomicFile::Discard() noexcept {
    for (int* fd : {&fd_, &targetFd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        ForgetTemporary(temp_);
        temp_.clear();
    }
}

} // namespace orvane
