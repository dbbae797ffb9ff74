// zoralt-call on Windows: runs one command through the launcher's own dispatcher and prints the
// answer as the page would receive it. Arguments arrive as UTF-16 (wmain) and the answer leaves
// as UTF-8.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/backend.h"
#include "commands/command_table.h"
#include "model/package_info.h"
#include "platform/windows/hotkey_shortcut.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_platform.h"
#include "support/json.h"

namespace {

constexpr const char* kUsage =
    "usage: zoralt-call <command> ['<json args>']\n"
    "       zoralt-call --commands    (the command table as JSON)\n"
    "       zoralt-call --help | --version\n"
    "Runs one command and prints its answer: JSON on success (exit 0), the JSON string of the\n"
    "error text on failure (exit 1).\n";

// Writes UTF-8 bytes unchanged, whatever the console's code page.
void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(zoralt::from_wide(argv[i]));
    if (arguments.size() == 1 && arguments[0] == "--commands") {
        print_line(zoralt::to_compact_json(zoralt::command_table_json()));
        return 0;
    }
    // Asked for, the usage goes to standard output and is no error.
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::fwrite(kUsage, 1, std::strlen(kUsage), stdout);
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        print_line("zoralt-call " + std::string(zoralt::kPackage.version));
        return 0;
    }
    if (arguments.empty() || arguments.size() > 2 || arguments[0].starts_with("-")) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& command = arguments[0];
    const std::string args_text = arguments.size() == 2 ? arguments[1] : "{}";

    if (!zoralt::KnownFolders().data_folder()) {
        std::cerr << "zoralt-call: the roaming application data folder is unknown\n";
        return 1;
    }
    zoralt::Backend backend(zoralt::make_windows_platform(std::make_unique<zoralt::HotKeyShortcut>(nullptr)));
    // The history and snippets without a monitor: a one-shot call records nothing itself.
    backend.start_clipboard_service(nullptr, /*start_monitor=*/false);
    // The launcher answers searches long after its catalogue scan; a one-shot call must wait.
    if (command == "search_computer") backend.search().wait_for_catalogue();
    const auto answer = backend.dispatcher().handle(std::string_view(command), std::string_view(args_text));
    print_line(answer.json);
    return answer.ok ? 0 : 1;
}
