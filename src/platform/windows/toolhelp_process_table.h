// The running processes on Windows: a Toolhelp snapshot, and TerminateProcess to end one.
#pragma once

#include "platform/process_table.h"

namespace zoralt {

/// Any thread (each call takes its own snapshot).
class ToolhelpProcessTable : public ProcessTable {
public:
    /// Names from the snapshot (the executable's file name, UTF-8), memory as the working set.
    /// A process this user may not open is listed with 0 bytes; the System Idle Process (id 0)
    /// and System (id 4) are the system entries.
    std::vector<ProcessEntry> list_processes() override;

    /// TerminateProcess. A process whose id no longer names one, or that has ended and is only
    /// held open, has already ended; any other failure answers the system's text ("Access is
    /// denied.").
    Result<KillOutcome> kill(std::uint32_t pid) override;
};

}  // namespace zoralt
