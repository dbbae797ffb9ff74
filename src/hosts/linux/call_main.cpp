// zoralt-call: runs one command through the launcher's own dispatcher and prints the answer as
// the page would receive it. For scripts, benchmarks and black-box tests.
#include <cstdio>
#include <iostream>
#include <string_view>

#include "app/backend.h"
#include "hosts/linux/single_instance.h"
#include "model/package_info.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/x11_global_shortcut.h"
#include "platform/linux/xdg_user_folders.h"

namespace {

constexpr const char* kUsage =
    "usage: zoralt-call <command> ['<json args>']\n"
    "       zoralt-call --commands    (the command table as JSON)\n"
    "       zoralt-call --help | --version\n"
    "Runs one command and prints its answer: JSON on success (exit 0), the JSON string of the\n"
    "error text on failure (exit 1). When the launcher runs, the command runs in the launcher\n"
    "(so toggle_spotlight works as a desktop key binding); otherwise it runs here.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--commands") {
        std::cout << zoralt::to_compact_json(zoralt::command_table_json()) << '\n';
        return 0;
    }
    // Asked for, the usage goes to standard output and is no error.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "zoralt-call " << zoralt::kPackage.version << '\n';
        return 0;
    }
    if (argc < 2 || argc > 3 || std::string_view(argv[1]).starts_with("-")) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string_view command = argv[1];
    const std::string_view args = argc == 3 ? std::string_view(argv[2]) : std::string_view("{}");

    // A running launcher owns the window and the live shortcut: its answer is the real one.
    if (const auto answer = zoralt::forward_command_to_launcher(command, args)) {
        std::cout << answer->json << '\n' << std::flush;
        return answer->ok ? 0 : 1;
    }

    // Run here, the command needs the data folder, and without a home there is none of the user's own.
    if (auto folder = zoralt::resolve_data_folder(); !folder) {
        std::cerr << "zoralt-call: " << folder.error() << '\n';
        return 1;
    }
    zoralt::Backend backend(zoralt::make_linux_platform(zoralt::X11GlobalShortcut::with_own_connection()));
    // The history and snippets without a monitor: a one-shot call records nothing itself.
    backend.start_clipboard_service(nullptr, /*start_monitor=*/false);
    // The launcher answers searches long after its catalogue scan; a one-shot call must wait.
    if (command == "search_computer") backend.search().wait_for_catalogue();
    const auto answer = backend.dispatcher().handle(command, args);
    std::cout << answer.json << '\n' << std::flush;
    return answer.ok ? 0 : 1;
}
