// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of orvane-cli that reach an output device, in the program
// without the audio libraries: orvane-cli-audio takes this process over with
// the same arguments, streams, signals and exit code. It lies next to
// orvane-cli in the build tree and in its own folder once installed.

#include "tools/cli_play.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <unistd.h>

namespace orvane::cli {

namespace {

constexpr const char* kCompanion = "orvane-cli-audio";

// The folder of this program's file.
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string file(path, static_cast<std::size_t>(n));
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

int RunCompanion(char** argv, std::ostream& err) {
    const std::string folder = OwnFolder();
    const std::string candidates[] = {folder + "/" + kCompanion,
                                      folder + "/" + ORVANE_CLI_AUDIO_DIR + "/" + kCompanion};
    int error = ENOENT;
    for (const std::string& path : candidates) {
        ::execv(path.c_str(), argv); // returns only when it failed
        if (errno != ENOENT)
            error = errno;
    }
    err << "orvane-cli: cannot run " << kCompanion << " for the output devices ("
        << std::strerror(error) << ")\n";
    return kExitAudio;
}

} // namespace

int RunDevices(const CliOptions&, int, char** argv, std::ostream&, std::ostream& err) {
    return RunCompanion(argv, err);
}

int RunPlay(const CliOptions&, int, char** argv, std::ostream& err) {
    return RunCompanion(argv, err);
}

} // namespace orvane::cli
