#pragma once
// Running the built application on a script, as a user would: `wallpaper --headless` in its own process
// against wallpaper-backend on a loopback port (the compact sample set, shared between runs), with the
// script's screenshots sent to a test folder.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "BuildSettingsTable.hpp"
#include "LocalBackend/BackendServer.hpp"
#include "Support/TestSupport.hpp"

extern char** environ;

namespace script_run {

namespace fs = std::filesystem;

inline std::string sharedContentDirectory() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::string base = home && *home ? home : fs::temp_directory_path().string();
    return base + "/local-backend-tests/content-" + std::to_string(ContentGenerator::kFormat);
}

inline std::string envPath(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The script with its screenshots sent to folder instead of from (a folder path ending in "/").
inline std::string scriptWritingTo(const std::string& script, const fs::path& folder,
                                   const std::string& from = "/tmp/wallpaper-home/") {
    EXPECT_NE(script.find(from), std::string::npos) << "the script writes no screenshot under " << from;
    const std::string to = folder.string() + "/";
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = script.find(from, at)) != std::string::npos; at = hit + from.size())
        out += script.substr(at, hit - at) + to;
    return out + script.substr(at);
}

// Starts argv[0] with its output in log; the process id, or -1.
inline pid_t spawn(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

// The exit status of pid, or -1 when it is still running after limit seconds (it is then killed).
inline int waitForExit(pid_t pid, double limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Each JSON line of a file (the run's analytics log, its WidgetKit reloads...).
inline std::vector<nlohmann::json> jsonLines(const fs::path& path) {
    std::vector<nlohmann::json> out;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

// The number of "screenshot" steps of a script and of non-empty PNG files in a folder.
inline std::size_t screenshotSteps(const std::string& script) {
    std::size_t steps = 0;
    for (std::size_t at = 0; (at = script.find("\nscreenshot ", at)) != std::string::npos; ++at) ++steps;
    return steps;
}
inline std::size_t picturesIn(const fs::path& folder) {
    std::size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png" && entry.file_size() > 0) ++pictures;
    return pictures;
}

// wallpaper-backend on a loopback port over the compact sample set, with the build's own key pairs
// (the application encrypts with the public halves compiled in).
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        BackendServer::Options options;
        options.dataDirectory = data.path().string();
        options.keysDirectory = std::string(wp_generated::kLocalSettingsDir);
        options.contentDirectory = sharedContentDirectory();
        options.content = ContentGenerator::Options::compact();
        options.quiet = true;
        server = std::make_unique<BackendServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(&error)) << error;
    }
    void TearDown() override {
        if (server) server->stop();
    }

    TempDir data, home, shots;
    std::unique_ptr<BackendServer> server;
};

}  // namespace script_run
