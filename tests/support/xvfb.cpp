/*
 * Starts a private Xvfb server for a test and stops it again. start() finds the executable by
 * walking PATH, hands the child the write end of a pipe through -displayfd, and waits up to a
 * timeout for the display number the server writes there. The child's standard error goes to an
 * unlinked temporary file, which is read back only to extend a failure message. stop_child() ends
 * the server with SIGTERM, moves to SIGKILL after five seconds, and serves both a failed start and
 * the destructor. XvfbTest::SetUp skips or fails the test according to installed() and
 * x11_required(), then keeps the started server for the rest of the test.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace zoralt::testing {
namespace {

// Walks the colon-separated PATH entries from left to right and returns the first Xvfb that
// access() reports as executable. An unset or empty PATH falls back to a fixed list, and an empty
// entry, as in "a::b" or a trailing colon, stands for the current directory.
std::optional<std::string> find_xvfb() {
    const char* path = std::getenv("PATH");
    const std::string directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The <= bound lets a trailing empty entry be visited. For "/bin:" the second pass starts at 5
    // == size(), find gives npos, and the empty piece becomes "."; start then becomes size()+1 and
    // the loop ends.
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        const std::string directory = directories.substr(start, end - start);
        const std::string candidate = (directory.empty() ? "." : directory) + "/Xvfb";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

// Closes the descriptor only if it is open and then marks it -1, so calling this again on the same
// variable, as the error paths of start() may, does nothing.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Reads the display number Xvfb writes to the -displayfd pipe ("N\n").
Result<int> read_display_number(int fd, std::chrono::milliseconds timeout) {
    // The deadline is fixed once, so retries after EINTR and partial reads share one budget
    // instead of each getting the full timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string received;
    // The number may arrive over several reads, for example "1" and then "7\n", so reading goes on
    // until a newline has been received.
    while (received.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail("Xvfb did not announce its display in time");
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        // A signal that interrupts poll is retried with whatever time remains; it is not a
        // failure.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return fail("poll on the Xvfb pipe failed");
        // A poll timeout loops back, so the deadline check above produces the timeout message.
        if (ready == 0) continue;
        char buffer[64];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        // A zero-byte read means every write end is closed, because the parent dropped its own
        // copy, so no number can follow.
        if (count <= 0) return fail("Xvfb exited before announcing its display");
        received.append(buffer, static_cast<std::size_t>(count));
    }
    try {
        // stoi stops at the newline, so "17\n" gives 17. Text with no leading digits throws and is
        // reported together with what was received.
        return std::stoi(received);
    } catch (...) {
        return fail("Xvfb announced an unreadable display: " + received);
    }
}

// Rewinds the log, which the child wrote through the shared file description, and returns its
// text, stopping once 64 KiB have been collected. If lseek fails, the result is empty.
std::string read_all(int fd) {
    std::string text;
    if (::lseek(fd, 0, SEEK_SET) < 0) return text;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 64 * 1024)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

// When SIGTERM cannot be sent, the child is still reaped with a blocking waitpid so that no zombie
// remains.
void stop_child(pid_t pid) {
    if (::kill(pid, SIGTERM) != 0) {
        ::waitpid(pid, nullptr, 0);
        return;
    }
    // A clean exit removes the server's lock file and socket; kill it only if it hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        // Polls without blocking every 10 ms. A waitpid error other than EINTR, such as ECHILD,
        // also ends the wait.
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool Xvfb::installed() { return find_xvfb().has_value(); }

// Only the exact value "1" counts, so "true" or "yes" still let the X11 tests be skipped.
bool x11_required() {
    const char* value = std::getenv("ZORALT_REQUIRE_X11");
    return value && std::string(value) == "1";
}

Result<std::unique_ptr<Xvfb>> Xvfb::start(std::chrono::milliseconds timeout) {
    const auto program = find_xvfb();
    if (!program) return fail("Xvfb is not installed (Debian package xvfb)");

    int pipe_fds[2];
    // O_CLOEXEC keeps both ends out of any other program this process runs. The child clears the
    // flag on the write end alone, so Xvfb inherits only that descriptor.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return fail("pipe2 failed");
    int read_fd = pipe_fds[0];
    int write_fd = pipe_fds[1];

    // The server's complaints land in an unlinked temporary file, shown only if it fails to start.
    char log_name[] = "/tmp/zoralt-xvfb-XXXXXX";
    // The file is unlinked at once, so it disappears when its last descriptor closes. If mkostemp
    // fails, log_fd stays negative and the child's standard error goes to /dev/null.
    int log_fd = ::mkostemp(log_name, O_CLOEXEC);
    if (log_fd >= 0) ::unlink(log_name);

    // Everything the child needs is prepared here: after fork only async-signal-safe calls.
    const std::string fd_text = std::to_string(write_fd);
    // The value after -displayfd is the inherited descriptor number on which the server announces
    // its display; -nolisten tcp keeps the server to local connections.
    std::vector<std::string> arguments{*program, "-displayfd",  fd_text,     "-screen",
                                       "0",      "1280x800x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Recorded before fork so that the child can compare it with getppid().
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        close_fd(read_fd);
        close_fd(write_fd);
        close_fd(log_fd);
        return fail("fork failed");
    }
    if (pid == 0) {
        // Do not outlive a test process that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no death signal would ever arrive, so the
        // child exits on its own.
        if (::getppid() != parent) ::_exit(1);
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, STDIN_FILENO);
            ::dup2(null_fd, STDOUT_FILENO);
            ::dup2(log_fd >= 0 ? log_fd : null_fd, STDERR_FILENO);
            // Closes the extra /dev/null descriptor unless open() returned one of the three
            // standard numbers that dup2 has just reused.
            if (null_fd > STDERR_FILENO) ::close(null_fd);
        }
        ::fcntl(write_fd, F_SETFD, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    // The parent must drop its copy of the write end. Otherwise the pipe never reaches
    // end-of-file, and a server that dies early would only show up as a timeout.
    close_fd(write_fd);
    auto number = read_display_number(read_fd, timeout);
    close_fd(read_fd);
    if (!number) {
        // The child is stopped and reaped before its log is read, so the log holds everything it
        // wrote.
        stop_child(pid);
        std::string message = number.error();
        // read_all rewinds first, because the child's writes moved the file offset that both
        // processes share.
        if (log_fd >= 0) message += "; its output:\n" + read_all(log_fd);
        close_fd(log_fd);
        return fail(message);
    }
    close_fd(log_fd);
    // The constructor is private, so std::make_unique cannot call it and new is used directly.
    return std::unique_ptr<Xvfb>(new Xvfb(pid, number.value()));
}

// Destruction always signals and reaps the server, and can block for about five seconds if the
// server ignores SIGTERM.
Xvfb::~Xvfb() { stop_child(m_pid); }

void XvfbTest::SetUp() {
    // A missing Xvfb fails the test only when x11_required() holds; otherwise the test is skipped.
    // FAIL() returns from SetUp, so the skip is not reached after a failure.
    if (!Xvfb::installed()) {
        if (x11_required())
            FAIL() << "Xvfb is not installed, but ZORALT_REQUIRE_X11=1 requires the X11 tests to run "
                      "(install the Debian package xvfb)";
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): X11 test skipped";
    }
    auto started = Xvfb::start();
    // On failure, ASSERT_TRUE returns from SetUp and leaves m_xvfb empty, and gtest does not run
    // the test body after a fatal failure in SetUp.
    ASSERT_TRUE(started.ok()) << started.error();
    m_xvfb = std::move(started).value();
}

}  // namespace zoralt::testing
