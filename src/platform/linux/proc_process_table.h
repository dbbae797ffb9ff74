// The process table of Linux, read from /proc.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_table.h"

namespace zoralt {

/// The fields of /proc/PID/stat that the list needs.
struct ProcStat {
    std::string comm;  // the kernel's 15-byte task name
    char state = '?';
    std::uint64_t flags = 0;
    std::uint64_t rss_pages = 0;
};

/// Parses the text of /proc/PID/stat. The name may hold spaces and parentheses of its own, so it
/// ends at the last ")". Nothing when the text is not of that shape.
std::optional<ProcStat> parse_proc_stat(std::string_view text);

/// The name of a process whose executable cannot be read (another user's): the file name of
/// the first word of argv[0] from /proc/PID/cmdline, when the kernel's short name begins that
/// name (so it is the same program, not a title it gave itself); else the short name.
std::string name_from_command_line(std::string_view cmdline, std::string_view comm);

class ProcProcessTable : public ProcessTable {
public:
    using SignalSender = int (*)(pid_t, int);

    /// `proc` is where the proc file system is mounted; `send_signal` delivers the kill (both
    /// can be replaced for tests).
    explicit ProcProcessTable(std::filesystem::path proc = "/proc", SignalSender send_signal = &::kill);

    /// Names are the executable's file name, memory the resident set. Kernel threads are
    /// marked `system`; zombies, which have ended already, are left out.
    std::vector<ProcessEntry> list_processes() override;

    /// SIGKILL. Ids of 0 and above the largest pid_t are refused: 0 would reach this process's
    /// own group and -1, which 4294967295 becomes, every process the user may signal.
    Result<KillOutcome> kill(std::uint32_t pid) override;

private:
    std::filesystem::path m_proc;
    SignalSender m_send_signal;
    std::uint64_t m_page_size;
};

}  // namespace zoralt
