// Starting the system's own tools: a program and its arguments, never through a shell.
#pragma once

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

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;

    /// Starts the program with this process's standard streams and environment, and returns as
    /// soon as it runs: nobody waits for it or looks at what it does. Error text: the system's
    /// description of why it could not start ("No such file or directory"), with no prefix.
    /// Safe to call from any thread.
    virtual Status start(const ProgramCall& call) = 0;
};

}  // namespace zoralt
