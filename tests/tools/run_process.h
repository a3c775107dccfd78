// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs a child program and collects its exit code and its output, which goes through two files in
// a folder and not through pipes, so a child that writes much is not held up by a full pipe.
// StartProcess returns as soon as the child is launched; FinishProcess waits for it, reads both
// files and deletes them. The file names are fixed, so processes running at the same time need
// folders of their own, and FinishProcess must get the folder that StartProcess got.
extern char** environ;

namespace orvane::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts program with args, stdout and stderr going to files in folder.
inline pid_t StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& folder) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // Holds pointers into the strings of all, so all must stay unchanged until posix_spawn has
    // returned.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "stdout.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline ProcessResult FinishProcess(pid_t pid, const std::filesystem::path& folder) {
    ProcessResult r;
    int status = 0;
    // A signal's number is added to 128, as shells do: a child killed by SIGKILL (9) gives 137.
    // After a failed start pid is -1, nothing is waited for and exitCode stays -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadText(folder / "stdout.txt");
    r.err = ReadText(folder / "stderr.txt");
    std::filesystem::remove(folder / "stdout.txt");
    std::filesystem::remove(folder / "stderr.txt");
    return r;
}

// Runs program to its end; output files live in folder while it runs.
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& folder) {
    return FinishProcess(StartProcess(program, args, folder), folder);
}

} // namespace orvane::test
