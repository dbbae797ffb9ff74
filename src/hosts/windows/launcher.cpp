#include "hosts/windows/launcher.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/backend.h"
#include "app/instance_message.h"
#include "hosts/windows/win32_single_instance.h"
#include "hosts/windows/win32_spotlight_window.h"
#include "platform/file_system.h"
#include "platform/windows/hotkey_shortcut.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/win32_clipboard.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_platform.h"
#include "services/image_service.h"

namespace zoralt {
namespace {

struct LaunchOptions {
    std::vector<std::string> arguments;  // the program path first, as UTF-8
    bool start_hidden = false;           // "--autostart" or "--minimized", anywhere on the command line
    std::optional<std::filesystem::path> trace_file;
};

LaunchOptions read_launch_options(int argc, wchar_t** argv) {
    LaunchOptions options;
    for (int i = 0; i < argc; ++i) {
        options.arguments.push_back(from_wide(argv[i]));
        if (options.arguments.back() == "--autostart" || options.arguments.back() == "--minimized") {
            options.start_hidden = true;
        }
    }
    // Tests wait for this file to learn that something was decided against, rather than waiting
    // to see whether it happens.
    if (const wchar_t* trace = _wgetenv(L"ZORALT_TRACE_FILE"); trace && *trace) options.trace_file = trace;
    return options;
}

std::string second_start_of(const LaunchOptions& options) {
    std::vector<const char*> argv;
    for (const auto& argument : options.arguments) argv.push_back(argument.c_str());
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return second_start_text(error ? std::filesystem::path() : folder, static_cast<int>(argv.size()), argv.data());
}

// The process ends here. Nothing is destroyed on the way out: the catalogue scan, the clipboard
// monitor and the search workers are never joined, and no destructor may wait for them.
[[noreturn]] void end_process(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(code));
}

}  // namespace

int run_windows_launcher(int argc, wchar_t** argv, const PageStarter& start_page) {
    become_dpi_aware();
    const LaunchOptions options = read_launch_options(argc, argv);
    if (!KnownFolders().data_folder()) {
        std::cerr << "Zoralt cannot start: the roaming application data folder is unknown\n";
        end_process(1);
    }

    // The backend, in start-up order: SearchService first (its catalogue scan starts now and
    // runs on its own thread), SystemService with its first process snapshot, then the
    // facilities and the command bridge. The shortcut's window is made here, on the main thread,
    // which receives its presses. Never destroyed.
    Backend* running = nullptr;
    auto shortcut = HotKeyShortcut::with_window([&running](bool pressed) {
        if (pressed && running != nullptr) running->spotlight().toggle();
    });
    if (!shortcut) {
        std::cerr << "Failed to setup app: " << last_win32_error_text() << '\n';
        end_process(1);
    }
    Backend& backend = *new Backend(make_windows_platform(std::move(shortcut)));

    // Single instance first: a later start hands its folder and arguments to the running
    // launcher and ends here, before any window exists.
    auto& instance = *new Win32SingleInstance(second_start_of(options));
    if (instance.outcome() == Win32SingleInstance::Outcome::HandedOver) end_process(0);
    if (instance.outcome() == Win32SingleInstance::Outcome::Unanswered) {
        std::cerr << "Zoralt cannot start: the running launcher does not answer\n";
        end_process(1);
    }
    // Its window for later starts comes at once; until the panel exists they show nothing.
    instance.serve([&backend](std::string_view) { backend.spotlight().reveal_for_second_start(); });

    // The window, hidden and centred, and the page in it.
    auto window = Win32SpotlightWindow::create();
    if (!window) {
        std::cerr << "Failed to setup app: " << window.error() << '\n';
        end_process(1);
    }
    Win32SpotlightWindow& spotlight_window = *window.value();
    auto page = start_page(spotlight_window.handle(), backend);
    if (!page) {
        std::cerr << "Failed to setup app: " << page.error() << '\n';
        end_process(1);
    }
    WindowsPage& shown_page = *page.value();
    spotlight_window.on_resized([&shown_page](int width, int height) { shown_page.resize(width, height); });
    spotlight_window.on_focused([&shown_page] { shown_page.focus(); });
    spotlight_window.on_closed([] { PostQuitMessage(0); });
    backend.attach_window(&spotlight_window);
    running = &backend;

    // The set-up hook.
    backend.run_set_up_hook(Win32Clipboard::open(decode_clipboard_image), options.start_hidden, std::cerr);
    // Hide on blur.
    spotlight_window.on_focus_lost([&backend, trace = options.trace_file] {
        backend.spotlight().on_focus_lost();
        if (trace) append_line(*trace, "focus-lost");
    });

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    // The window was closed by the system: the program ends.
    instance.close();
    end_process(0);
}

}  // namespace zoralt
