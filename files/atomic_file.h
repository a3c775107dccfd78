#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvane {

// A file written under a temporary name in the target's folder and renamed over
// the target only by Commit(), so an earlier file survives any failure. The
// temporary file is removed unless committed. Errors raise FileError with the
// system's reason.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(const void* data, std::size_t size);
    // Flushes, closes and renames over the target.
    void Commit();
    // Closes and removes the temporary file (also done by the destructor).
    void Discard() noexcept;

    const std::filesystem::path& TemporaryPath() const { return temp_; }

private:
    void KeepPermissionsOfTarget();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
};

} // namespace orvane
