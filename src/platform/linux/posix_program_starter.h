// Starting programs on a POSIX system with posix_spawnp.
#pragma once

#include "platform/program_starter.h"

namespace zoralt {

class PosixProgramStarter : public ProgramStarter {
public:
    /// Looks the program up in PATH and starts it directly (no shell), with this process's
    /// standard streams and environment but none of its other open files, and with default
    /// signal handling. A thread of its own waits for the program's end, so that no finished
    /// program lingers as a zombie whether or not the caller runs an event loop.
    Status start(const ProgramCall& call) override;

    /// Also directly, from PATH, with default signal handling; standard output comes back
    /// through a pipe, standard input is /dev/null.
    Result<ProgramOutcome> run(const ProgramCall& call, std::chrono::milliseconds limit) override;
};

}  // namespace zoralt
