// Programs a test starts itself: the launcher under test, zoralt-call, probes, xclip, xdotool. Every
// one is ended and reaped by the test that started it, and nothing else ever is.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zoralt::testing {

using namespace std::chrono_literals;

/// What a program run to its end did.
struct ProgramRun {
    int code = -1;    // its exit code (127: it could not be started); -1 when it was killed or overran
    std::string out;  // its standard output
};

/// Whether `program` is an executable file in a folder of PATH.
bool program_installed(const std::string& program);

/// Runs `argv` to its end with this process's environment plus `env` (standard error dropped),
/// killing it after `timeout`.
ProgramRun run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                       std::chrono::milliseconds timeout = 20s);

/// A program of the test's own, started with this process's environment plus `env` (the first
/// argument is looked up on PATH when it has no slash). While the object lives the program runs;
/// destroying it ends the program if it still runs and waits for it.
class ChildProcess {
public:
    struct Options {
        std::map<std::string, std::string> env;
        /// Standard output kept for read_line() and read_all(); otherwise dropped.
        bool capture_output = false;
        /// Where standard error goes; dropped when unset.
        std::optional<std::filesystem::path> stderr_file;
        /// For programs that start helpers of their own (the launcher's web view): the program
        /// runs under a keeper that adopts whatever it leaves behind, in a process group of its
        /// own, and is asked to end with SIGTERM before anything is killed.
        bool whole_tree = false;
    };

    explicit ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}
    ChildProcess(const std::vector<std::string>& argv, Options options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The program's own process id (not its keeper's); -1 when it could not be started.
    pid_t pid() const { return m_program; }

    /// The next line it printed, without its newline; what there was when its output ended first.
    std::string read_line();
    /// Everything it prints from here to the end of its output.
    std::string read_all();

    /// Waits for it to end by itself: its exit code (128 + the signal when a signal ended it), or
    /// nothing when `timeout` passed first.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);
    /// Whether it has ended, without waiting.
    bool exited() { return wait_exit(0ms).has_value(); }
    /// The signal that ended it, once it has ended by one.
    std::optional<int> end_signal() const;

private:
    friend ProgramRun run_program(const std::vector<std::string>&, const std::map<std::string, std::string>&,
                                  std::chrono::milliseconds);

    pid_t m_waited = -1;   // the process this object reaps: the keeper, or the program itself
    pid_t m_program = -1;  // the program
    bool m_whole_tree = false;
    int m_output = -1;
    std::string m_buffer;
    std::optional<int> m_status;  // the raw wait status, once reaped
};

}  // namespace zoralt::testing
