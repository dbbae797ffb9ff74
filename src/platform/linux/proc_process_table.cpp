#include "platform/linux/proc_process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <limits>
#include <system_error>

namespace zoralt {
namespace {

// The kernel's flag for its own threads (include/linux/sched.h).
constexpr std::uint64_t kKernelThreadFlag = 0x00200000;
constexpr std::string_view kDeletedSuffix = " (deleted)";
// A stat line is a few hundred bytes; argv[0] is a path, so its start is all that is needed.
constexpr std::size_t kStatLimit = 4096;
constexpr std::size_t kArgv0Limit = PATH_MAX;

std::string_view file_name_of(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The first `limit` bytes of a /proc file. One open, one or two reads, one close: the list
// reads a file or two of every process on each refresh.
std::optional<std::string> read_start(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, text.data() + got, limit - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

std::optional<std::string> read_link(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(n));
}

template <class Number>
bool parse_number(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::optional<ProcStat> parse_proc_stat(std::string_view text) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    ProcStat stat;
    stat.comm = std::string(text.substr(open + 1, close - open - 1));

    // After the name: state (field 3), then fields 4, 5, ... separated by single spaces.
    std::string_view rest = text.substr(close + 1);
    std::size_t field = 2;
    while (!rest.empty()) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.empty()) break;
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        const std::string_view value = rest.substr(0, end);
        rest = rest.substr(end);
        if (!rest.empty() && rest.front() == '\n') rest = {};
        ++field;
        if (field == 3) {
            if (value.size() != 1) return std::nullopt;
            stat.state = value.front();
        } else if (field == 9) {
            if (!parse_number(value, stat.flags)) return std::nullopt;
        } else if (field == 24) {
            // Negative only in theory; read as nothing resident.
            std::int64_t pages = 0;
            if (!parse_number(value, pages)) return std::nullopt;
            stat.rss_pages = pages > 0 ? static_cast<std::uint64_t>(pages) : 0;
            return stat;
        }
    }
    return std::nullopt;
}

std::string name_from_command_line(std::string_view cmdline, std::string_view comm) {
    // argv[0] ends at the first NUL; a process that rewrote its title ("sshd: alice [priv]")
    // has one long argument, whose first word is the program.
    std::string_view first = cmdline.substr(0, cmdline.find('\0'));
    first = first.substr(0, first.find(' '));
    std::string_view name = file_name_of(first);
    while (name.ends_with(':')) name.remove_suffix(1);
    if (!comm.empty() && name.size() > comm.size() && name.starts_with(comm)) return std::string(name);
    return std::string(comm);
}

ProcProcessTable::ProcProcessTable(std::filesystem::path proc, SignalSender send_signal)
    : m_proc(std::move(proc)), m_send_signal(send_signal) {
    const long page_size = ::sysconf(_SC_PAGESIZE);
    m_page_size = page_size > 0 ? static_cast<std::uint64_t>(page_size) : 4096;
}

std::vector<ProcessEntry> ProcProcessTable::list_processes() {
    std::vector<ProcessEntry> entries;
    DIR* proc = ::opendir(m_proc.c_str());
    if (proc == nullptr) return entries;
    std::string path = m_proc.string() + '/';
    const std::size_t base_length = path.size();
    const auto file = [&](std::string_view folder, const char* name) -> const std::string& {
        path.resize(base_length);
        path.append(folder).append("/").append(name);
        return path;
    };

    while (const dirent* item = ::readdir(proc)) {
        const std::string_view folder(item->d_name);
        std::uint32_t pid = 0;
        if (!parse_number(folder, pid) || pid == 0) continue;

        // A process that ended since the listing has no stat any more.
        const auto stat_text = read_start(file(folder, "stat"), kStatLimit);
        const auto stat = stat_text ? parse_proc_stat(*stat_text) : std::nullopt;
        // A zombie has ended: only its exit status is left, for a parent to collect.
        if (!stat || stat->state == 'Z' || stat->state == 'X') continue;

        ProcessEntry entry;
        entry.pid = pid;
        entry.memory_bytes = stat->rss_pages * m_page_size;
        entry.system = (stat->flags & kKernelThreadFlag) != 0;
        if (entry.system) {
            entry.name = stat->comm;
        } else if (auto exe = read_link(file(folder, "exe"))) {
            // The kernel marks an executable replaced since it started (an upgrade, say).
            if (std::string_view(*exe).ends_with(kDeletedSuffix)) exe->resize(exe->size() - kDeletedSuffix.size());
            entry.name = std::string(file_name_of(*exe));
        } else {
            const auto cmdline = read_start(file(folder, "cmdline"), kArgv0Limit);
            // Neither an executable nor a command line: the process has let go of its memory, so
            // it is ending (its state still says running while the kernel takes the memory
            // apart). Only its truncated short name would be left to show.
            if (!cmdline || cmdline->empty()) continue;
            entry.name = name_from_command_line(*cmdline, stat->comm);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(proc);
    return entries;
}

Result<KillOutcome> ProcProcessTable::kill(std::uint32_t pid) {
    if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max()))
        return fail(std::generic_category().message(ESRCH));
    if (m_send_signal(static_cast<pid_t>(pid), SIGKILL) == 0) return KillOutcome::signalled;
    const int error = errno;
    // Listed a moment ago and gone now: it ended by itself, which is what the user asked for.
    if (error == ESRCH) return KillOutcome::already_gone;
    return fail(std::generic_category().message(error));
}

}  // namespace zoralt
