/*
 * Starts the programs tests need with fork and exec, either directly or under a keeper process
 * that adopts everything the program leaves behind. The constructor builds argv and the
 * environment before forking, so the child only duplicates descriptors and execs; in whole-tree
 * mode the keeper sends the program's pid back through a pipe. read_line and read_all share
 * m_buffer over the captured stdout pipe. wait_exit reaps m_waited and caches the raw status in
 * m_status, which end_signal, the destructor and run_program all rely on.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zoralt::testing {
namespace {

// The pointers point into the strings of storage and end with a null, as execvpe expects, so
// storage must not change after construction.
struct Argv {
    std::vector<std::string> storage;
    std::vector<char*> pointers;

    explicit Argv(std::vector<std::string> strings) : storage(std::move(strings)) {
        for (auto& s : storage) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    char** get() { return pointers.data(); }
};

// This process's environment with `extra` laid over it.
Argv environment_with(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    // Entries whose name (the text before '=') is in `extra` are dropped, so each name appears
    // once: PATH=/bin with extra {PATH: /x} leaves only PATH=/x.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!extra.contains(text.substr(0, text.find('=')))) entries.push_back(text);
    }
    for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
    return Argv(std::move(entries));
}

// In the forked child: standard streams as asked, then the program. Only async-signal-safe calls.
[[noreturn]] void exec_program(Argv& argv, Argv& envp, int output_fd, const char* error_path) {
    const int null_fd = ::open("/dev/null", O_RDWR);
    // If the error file cannot be opened, error_fd is -1 and standard error falls back to
    // /dev/null below.
    const int error_fd = error_path != nullptr ? ::open(error_path, O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    ::dup2(null_fd, STDIN_FILENO);
    ::dup2(output_fd >= 0 ? output_fd : null_fd, STDOUT_FILENO);
    ::dup2(error_fd >= 0 ? error_fd : null_fd, STDERR_FILENO);
    ::execvpe(argv.get()[0], argv.get(), envp.get());
    ::_exit(127);
}

// The keeper of a whole tree: orphans of the program come to it rather than to PID 1, which
// reaps nothing here. It ends with the program's status once every descendant is gone; helpers
// that outstay the program by five seconds are ended with its process group.
[[noreturn]] void keep_tree(pid_t program) {
    int program_status = 0;
    // Retries only on EINTR; the program's status is needed before the reaping loop starts.
    while (::waitpid(program, &program_status, 0) < 0 && errno == EINTR) {
    }
    bool killed = false;
    const auto grace_end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        // Before the kill it polls with WNOHANG so the grace deadline can be checked; after the
        // kill it blocks on each descendant. ECHILD means no descendant is left.
        const pid_t done = ::waitpid(-1, nullptr, killed ? 0 : WNOHANG);
        if (done < 0 && errno == ECHILD) break;
        if (done > 0) continue;
        if (!killed && std::chrono::steady_clock::now() >= grace_end) {
            ::kill(-program, SIGKILL);
            killed = true;
        }
        if (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFSIGNALED(program_status)) {
        // Passes the program's end on as it was: by the same signal.
        ::signal(WTERMSIG(program_status), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(program_status));
    }
    ::_exit(WIFEXITED(program_status) ? WEXITSTATUS(program_status) : 1);
}

// Maps a signal to 128 plus its number, so SIGKILL (9) gives 137; a status that is neither an exit
// nor a signal gives nothing.
std::optional<int> code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return std::nullopt;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, Options options)
    : m_whole_tree(options.whole_tree) {
    Argv argv(command);
    Argv envp = environment_with(options.env);
    // Held in a named string so that the pointer in `error` stays valid in the forked child.
    const std::string error_path = options.stderr_file ? options.stderr_file->string() : std::string();
    const char* error = options.stderr_file ? error_path.c_str() : nullptr;

    int output[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe ends out of the exec'd program; the dup2 copy made on stdout does
    // not carry the flag.
    if (options.capture_output && ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    int pid_pipe[2];
    if (::pipe2(pid_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    // Read before fork so the keeper can see whether its parent already died before PDEATHSIG was
    // set, and then exit with 111.
    const pid_t parent = ::getpid();

    m_waited = ::fork();
    if (m_waited < 0) throw std::runtime_error("fork failed");
    if (m_waited == 0) {
        if (!m_whole_tree) exec_program(argv, envp, output[1], error);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(111);
        // setpgid is called in both the program and the keeper, so the group exists before either
        // side uses it, whichever runs first.
        const pid_t program = ::fork();
        if (program == 0) {
            ::setpgid(0, 0);
            exec_program(argv, envp, output[1], error);
        }
        ::setpgid(program, program);
        (void)!::write(pid_pipe[1], &program, sizeof program);
        keep_tree(program);
    }
    // The parent closes its write end so that reads reach end of file once the program and its
    // inheritors close theirs.
    if (output[1] >= 0) ::close(output[1]);
    m_output = output[0];
    ::close(pid_pipe[1]);
    if (m_whole_tree) {
        // Blocks until the keeper writes; a short read leaves pid() at -1.
        if (::read(pid_pipe[0], &m_program, sizeof m_program) != sizeof m_program) m_program = -1;
    } else {
        m_program = m_waited;
    }
    ::close(pid_pipe[0]);
}

ChildProcess::~ChildProcess() {
    if (m_output >= 0) ::close(m_output);
    // Nothing to end when the process is already reaped or was never forked.
    if (m_status || m_waited <= 0) return;
    if (m_whole_tree) {
        if (m_program > 0) ::kill(m_program, SIGTERM);
        // The 15 s cover the keeper's own 5 s grace for leftover helpers; if it is still running,
        // or in direct mode, the reaped process is killed.
        if (wait_exit(15s)) return;
    }
    ::kill(m_waited, SIGKILL);
    (void)wait_exit(5s);
}

std::string ChildProcess::read_line() {
    for (;;) {
        // Buffered lines are served first; when the output ends, the remainder, possibly empty, is
        // returned and the buffer is cleared.
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        char chunk[4096];
        const ssize_t n = m_output >= 0 ? ::read(m_output, chunk, sizeof chunk) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::exchange(m_buffer, {});
        m_buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::string ChildProcess::read_all() {
    std::string text = std::exchange(m_buffer, {});
    char chunk[4096];
    for (ssize_t n; m_output >= 0 && ((n = ::read(m_output, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A process can be reaped only once, so after m_status is set the cached status is returned
    // without calling waitpid. A zero timeout checks just once.
    while (!m_status && m_waited > 0) {
        int status = 0;
        const pid_t done = ::waitpid(m_waited, &status, WNOHANG);
        if (done == m_waited) {
            m_status = status;
            break;
        }
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m_status ? code_of(*m_status) : std::nullopt;
}

std::optional<int> ChildProcess::end_signal() const {
    return m_status && WIFSIGNALED(*m_status) ? std::optional<int>(WTERMSIG(*m_status)) : std::nullopt;
}

bool program_installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "";
    // `start <= size` also visits the piece after a trailing ':'. With PATH "/usr/bin:" it checks
    // "/usr/bin/x" and then "/x".
    for (std::size_t start = 0; start <= folders.size();) {
        const auto end = std::min(folders.find(':', start), folders.size());
        if (::access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

ProgramRun run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                       std::chrono::milliseconds timeout) {
    ProgramRun run;
    try {
        ChildProcess child(argv, {.env = env, .capture_output = true});
        // Read while waiting, so that a program with much to say is never blocked on a full pipe.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        pollfd output{};
        output.fd = child.m_output;
        output.events = POLLIN;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // run.code is still -1 here.
            if (left.count() <= 0) return run;  // the destructor kills it
            // On a timeout or interruption the loop goes back and recomputes the time left.
            if (::poll(&output, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(output.fd, chunk, sizeof chunk);
            if (n > 0) run.out.append(chunk, static_cast<std::size_t>(n));
            if (n == 0) break;
        }
        // The time left is clamped to zero, so a late end of file still gets one check.
        const auto code = child.wait_exit(std::max(
            0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())));
        // A program ended by a signal leaves code at -1.
        if (code && !child.end_signal()) run.code = *code;
    } catch (const std::exception&) {
        // Reached when the constructor throws, for example when pipe2 or fork fails.
        run.code = -1;
    }
    return run;
}

}  // namespace zoralt::testing
