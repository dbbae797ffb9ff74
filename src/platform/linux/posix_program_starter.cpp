#include "platform/linux/posix_program_starter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace zoralt {
namespace {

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

}  // namespace

Status PosixProgramStarter::start(const ProgramCall& call) {
    if (call.program.empty()) return fail(system_error_text(ENOENT));
    std::vector<std::string> arguments;
    arguments.reserve(call.arguments.size() + 1);
    arguments.push_back(call.program);
    arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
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

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, call.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return fail(system_error_text(error));
    reap_in_background(pid);
    return ok_status();
}

}  // namespace zoralt
