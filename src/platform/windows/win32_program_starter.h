// Starting programs on Windows with CreateProcessW.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/program_starter.h"

namespace zoralt {

class Win32ProgramStarter : public ProgramStarter {
public:
    /// Finds the program (see find_windows_program), starts it with a command line quoted by
    /// windows_command_line and closes its handles at once. The program inherits no handle of
    /// this process.
    Status start(const ProgramCall& call) override;

    /// The same, with standard output through a pipe and standard input from NUL; a program
    /// still running at `limit` is ended.
    Result<ProgramOutcome> run(const ProgramCall& call, std::chrono::milliseconds limit) override;
};

/// The executable a bare program name ("taskkill", "explorer") stands for: "<name>.exe" (or the
/// name as given when it has an extension) in the system folder, then the Windows folder, then
/// the absolute folders of PATH. Never the current folder, where anyone may have put a file of that
/// name. A name with a folder in it is taken as it is.
std::optional<std::filesystem::path> find_windows_program(std::string_view name);

}  // namespace zoralt
