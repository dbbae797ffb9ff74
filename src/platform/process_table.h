// The running processes of the system, as a snapshot that can also end them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/result.h"

namespace zoralt {

/// One process as the system reports it.
struct ProcessEntry {
    std::uint32_t pid = 0;
    std::string name;                // the executable's file name; raw bytes, not necessarily UTF-8
    std::uint64_t memory_bytes = 0;  // the resident set
    bool system = false;             // a part of the system the user never ends (kernel threads)

    friend bool operator==(const ProcessEntry&, const ProcessEntry&) = default;
};

/// How a kill that the system accepted went.
enum class KillOutcome {
    signalled,     // the process was told to end
    already_gone,  // it had ended by itself before the signal could reach it
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    /// Every process running now, in the system's own order. Processes that end while the list
    /// is read are left out. Never throws for a process it cannot read; that one is skipped.
    virtual std::vector<ProcessEntry> list_processes() = 0;

    /// Ends the process at once, without letting it clean up. A process that has ended in the
    /// meantime is no failure. Error text: the system's reason why the process could not be
    /// signalled ("Operation not permitted" for another user's). An id that cannot name a single
    /// process is never passed on to the system.
    virtual Result<KillOutcome> kill(std::uint32_t pid) = 0;
};

}  // namespace zoralt
