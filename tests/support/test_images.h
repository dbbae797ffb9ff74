// Small images for the image tests, and running the independent tools that check our output.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/image.h"

extern char** environ;

namespace zoralt::testing {

using Rgba = std::array<std::uint8_t, 4>;

/// An 8-bit RGBA image whose pixel (x, y) is colour(x, y).
inline Image rgba_image(std::uint32_t width, std::uint32_t height,
                        const std::function<Rgba(std::uint32_t, std::uint32_t)>& colour) {
    Image image{width, height, 4, 8, {}};
    image.samples.reserve(std::size_t{4} * width * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (const auto sample : colour(x, y)) image.samples.push_back(sample);
    return image;
}

/// A colourful image with a smooth gradient, as screenshots and photos have.
inline Image gradient_image(std::uint32_t width, std::uint32_t height) {
    return rgba_image(width, height, [=](std::uint32_t x, std::uint32_t y) {
        return Rgba{static_cast<std::uint8_t>(x * 255 / std::max(1U, width - 1)),
                    static_cast<std::uint8_t>(y * 255 / std::max(1U, height - 1)), 128, 255};
    });
}

/// The pixel at (x, y) of an 8-bit image of any layout, as RGBA.
inline Rgba pixel_at(const Image& image, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = (std::size_t{y} * image.width + x) * static_cast<std::size_t>(image.channels);
    const auto* s = image.samples.data() + at;
    if (image.channels <= 2) return {s[0], s[0], s[0], image.channels == 2 ? s[1] : std::uint8_t{255}};
    return {s[0], s[1], s[2], image.channels == 4 ? s[3] : std::uint8_t{255}};
}

/// Whether `program` is on PATH.
inline bool program_installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

struct ProgramRun {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};

/// Runs a program to its end, capturing what it prints.
inline ProgramRun run_program_capture(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ProgramRun run;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    if (error != 0) return run;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace zoralt::testing
