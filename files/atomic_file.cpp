#include "files/atomic_file.h"

#include "files/file_error.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {
namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

std::string CreateErrorText(const std::filesystem::path& target, int err) {
    return "Cannot create file \"" + target.string() + "\". " + Reason(err);
}

std::string WriteErrorText(const std::filesystem::path& target, int err) {
    return "Cannot write file \"" + target.string() + "\". " + Reason(err);
}

} // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    // A hidden name beside the target: same folder, so the rename cannot cross
    // file systems; O_EXCL with a fresh name never touches someone else's file.
    static std::atomic<unsigned> serial{0};
    const std::filesystem::path folder = target_.parent_path();
    std::string base(".");
    base.append(target_.filename().string());
    base.append(".").append(std::to_string(::getpid())).append(".");
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = base;
        name.append(std::to_string(serial.fetch_add(1))).append(".tmp");
        std::filesystem::path candidate =
            folder.empty() ? std::filesystem::path(name) : folder / name;
        // 0666 less the umask: the same permissions a directly created file gets.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(candidate);
            KeepPermissionsOfTarget();
            return;
        }
        if (errno != EEXIST)
            throw FileError(CreateErrorText(target_, errno));
    }
    throw FileError(CreateErrorText(target_, EEXIST));
}

// A file that replaces an earlier one keeps that file's permission bits, as a
// file overwritten in place would.
void AtomicFile::KeepPermissionsOfTarget() {
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd_, st.st_mode & 07777);
}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0)
        throw FileError(WriteErrorText(target_, EBADF));
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileError(WriteErrorText(target_, errno));
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::Commit() {
    if (fd_ < 0)
        throw FileError(WriteErrorText(target_, EBADF));
    // The data must be on disk before the name moves, or a crash could leave an
    // empty file where the earlier one was.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        throw FileError(WriteErrorText(target_, errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throw FileError(WriteErrorText(target_, err));
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        throw FileError(CreateErrorText(target_, err));
    }
    temp_.clear();
}

void AtomicFile::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

} // namespace orvane
