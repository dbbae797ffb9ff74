#include "platform/linux/posix_program_starter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace zoralt {
namespace {

// The start of a program's answer is all anyone reads; the rest is drained and dropped so that
// a talkative program never blocks on a full pipe.
constexpr std::size_t kOutputLimit = 64 * 1024;
// Without pidfds (kernels before 5.3) the end of a program is looked for on this tick instead.
constexpr int kEndTickMs = 20;

std::string system_error_text(int code) { return std::generic_category().message(code); }

// Waits for the child so that the kernel can forget it. waitpid on this one id never takes the
// exit status of a child someone else is waiting for (GLib's child watches wait by id too).
void reap_in_background(pid_t pid) {
    const auto reap = [pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        std::thread(reap).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the finished program stays a zombie until this process ends,
        // which costs one process-table slot and nothing else.
    }
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Starts the program with the streams `actions` sets up; every other open file of ours is
// closed in the child. Answers the system's error code (0 when it started).
int spawn(const ProgramCall& call, posix_spawn_file_actions_t& actions, pid_t& pid) {
    if (call.program.empty()) return ENOENT;
    std::vector<std::string> arguments;
    arguments.reserve(call.arguments.size() + 1);
    arguments.push_back(call.program);
    arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The tool gets our standard streams and nothing else: the launcher's sockets and files
    // stay ours, even those opened without close-on-exec by a library.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // A blocked or ignored signal of ours (a GUI toolkit's, say) must not change how the tool
    // can be stopped.
    sigset_t no_signals;
    sigset_t all_signals;
    sigemptyset(&no_signals);
    sigfillset(&all_signals);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &all_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const int error = posix_spawnp(&pid, call.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Appends what the pipe holds to `output`, up to the limit; answers what read() did (0 at the
// pipe's end, -1 with errno set).
ssize_t read_into(int fd, std::string& output) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) output.append(buffer, std::min(static_cast<std::size_t>(n), kOutputLimit - output.size()));
    return n;
}

}  // namespace

Status PosixProgramStarter::start(const ProgramCall& call) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    pid_t pid = 0;
    const int error = spawn(call, actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return fail(system_error_text(error));
    reap_in_background(pid);
    return ok_status();
}

Result<ProgramOutcome> PosixProgramStarter::run(const ProgramCall& call, std::chrono::milliseconds limit) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return fail(system_error_text(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int error = spawn(call, actions, pid);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (error != 0) {
        ::close(out[0]);
        return fail(system_error_text(error));
    }

    // The program's end is what is waited for, not the end of its output: a helper it leaves
    // running in the background may hold the pipe open for as long as it lives.
    // By system call: the C library's wrapper is newer than some systems we run on.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string output;
    bool reading = true;
    std::optional<int> status;
    while (!status) {
        if (ended < 0) {
            int finished = 0;
            if (::waitpid(pid, &finished, WNOHANG) == pid) {
                status = finished;
                break;
            }
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        int wait_ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
        if (ended < 0) wait_ms = std::min(wait_ms, kEndTickMs);
        pollfd watched[] = {{reading ? out[0] : -1, POLLIN, 0}, {ended, POLLIN, 0}};
        if (::poll(watched, 2, wait_ms) < 0 && errno != EINTR) break;
        if (watched[0].revents != 0) {
            const ssize_t n = read_into(out[0], output);
            reading = n > 0 || (n < 0 && errno == EINTR);
        }
        if (watched[1].revents != 0) status = reap(pid);
    }
    if (ended >= 0) ::close(ended);
    if (!status) {
        // Ours, and not answering: it goes rather than lingering unobserved.
        ::kill(pid, SIGKILL);
        reap(pid);
        ::close(out[0]);
        return fail("it did not end within " + std::to_string(limit.count()) + " ms");
    }
    // What it wrote before it ended is in the pipe still; a helper it left may write on.
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n = 1; reading && (n > 0 || (n < 0 && errno == EINTR));) n = read_into(out[0], output);
    ::close(out[0]);

    ProgramOutcome outcome;
    outcome.exit_code = WIFSIGNALED(*status) ? 128 + WTERMSIG(*status) : WEXITSTATUS(*status);
    outcome.output = std::move(output);
    return outcome;
}

}  // namespace zoralt
