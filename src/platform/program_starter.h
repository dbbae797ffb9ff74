// Starting the system's own tools: a program and its arguments, never through a shell.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/result.h"

namespace zoralt {

/// A program named by its bare name (found through the system's program search) and its
/// arguments, each passed as one argument exactly as written.
struct ProgramCall {
    std::string program;
    std::vector<std::string> arguments;

    friend bool operator==(const ProgramCall&, const ProgramCall&) = default;
};

/// What a program that ran to its end reported.
struct ProgramOutcome {
    int exit_code = 0;   // a program ended by a signal counts as 128 plus the signal's number
    std::string output;  // the start of its standard output
};

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;

    /// Starts the program with this process's standard streams and environment, and returns as
    /// soon as it runs: nobody waits for it or looks at what it does. Error text: the system's
    /// description of why it could not start ("No such file or directory"), with no prefix.
    /// Safe to call from any thread.
    virtual Status start(const ProgramCall& call) = 0;

    /// Runs the program to its end and answers its exit code and what it printed. It reads
    /// nothing (its standard input is empty) and its errors go to this process's standard error.
    /// Programs it leaves running in the background are not waited for. Error text: why it
    /// could not start, as start() words it, or that it did not end within `limit`, in which
    /// case it has been ended. Blocks; safe to call from any thread.
    virtual Result<ProgramOutcome> run(const ProgramCall& call, std::chrono::milliseconds limit) = 0;
};

}  // namespace zoralt
