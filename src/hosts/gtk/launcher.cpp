#include "hosts/gtk/launcher.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>

#include "app/backend.h"
#include "hosts/gtk/desktop_shortcut.h"
#include "hosts/gtk/gtk_desktop.h"
#include "hosts/gtk/gtk_save_dialog.h"
#include "hosts/gtk/gtk_spotlight_window.h"
#include "hosts/gtk/webkit_page.h"
#include "hosts/linux/single_instance.h"
#include "model/package_info.h"
#include "platform/file_system.h"
#include "platform/linux/desktop_clipboard.h"
#include "platform/linux/gio_catalogue_watch.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/xdg_user_folders.h"

namespace zoralt {
namespace {

constexpr const char* kUsage =
    "usage: zoralt [--autostart | --minimized] [--automation]\n"
    "       zoralt --help | --version\n"
    "Starts the Zoralt keyboard launcher: its shortcut (Alt+Space unless the settings name another)\n"
    "shows and hides a panel that searches applications, files, processes, the clipboard history\n"
    "and snippets. A second start shows the panel of the launcher already running.\n"
    "\n"
    "  --autostart, --minimized  start with the panel hidden (the autostart entry uses --autostart)\n"
    "  --automation              let WebKitWebDriver drive the page (for tests)\n"
    "  --help                    print this help and exit\n"
    "  --version                 print the version and exit\n";

// "--help" and "--version", anywhere on the command line: what they print needs no display, no
// home and no running launcher. Nothing when neither was given.
std::optional<int> answer_information_option(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::cout << kUsage << std::flush;
            return 0;
        }
        if (argument == "--version") {
            std::cout << "zoralt " << kPackage.version << '\n' << std::flush;
            return 0;
        }
    }
    return std::nullopt;
}

struct LaunchOptions {
    bool start_hidden = false;  // "--autostart" or "--minimized", anywhere on the command line
    bool automation = false;    // "--automation": WebKitWebDriver may drive the page
    std::optional<std::filesystem::path> ready_file;
    std::optional<std::filesystem::path> trace_file;
};

LaunchOptions read_launch_options(int argc, char** argv) {
    LaunchOptions options;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--autostart" || argument == "--minimized") options.start_hidden = true;
        if (argument == "--automation") options.automation = true;
    }
    // Tests wait for this file instead of guessing when the page is up.
    if (const char* ready = std::getenv("ZORALT_READY_FILE"); ready && *ready) options.ready_file = ready;
    // ... and for this one to learn that something was decided against, rather than waiting to
    // see whether it happens.
    if (const char* trace = std::getenv("ZORALT_TRACE_FILE"); trace && *trace) options.trace_file = trace;
    return options;
}

std::filesystem::path current_folder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

// The process ends here. Nothing is destroyed on the way out: the catalogue scan, the search
// workers and the other background threads are never joined, and no destructor may wait for them.
[[noreturn]] void end_process(int code) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(code);
}

}  // namespace

int run_launcher(int argc, char** argv) {
    // The options that only print are answered before anything else starts.
    if (const auto code = answer_information_option(argc, argv)) return *code;
    WebkitPage::prepare_process();
    const LaunchOptions options = read_launch_options(argc, argv);
    // Without a home there is no folder of the user's own for the settings and the history.
    if (auto folder = resolve_data_folder(); !folder) {
        std::cerr << "Zoralt cannot start: " << folder.error() << '\n';
        end_process(1);
    }

    // The backend, in start-up order: SearchService first (its catalogue scan starts now and
    // runs on its own thread), SystemService with its first process snapshot, then the
    // facilities and the command bridge. Never destroyed.
    // The global shortcut, the way this session allows: the X11 grab; on Wayland the desktop
    // portal, GNOME's own keybinding, or the X11 grab that sees keys only in X11 windows.
    DesktopShortcut shortcut = choose_desktop_shortcut();
    Platform platform = make_linux_platform(std::move(shortcut.facility));
    platform.save_dialog = std::make_unique<GtkSaveDialog>();
    // Installed and removed applications are reported through this thread's main context, which
    // the toolkit's loop runs; the catalogue thread scans again for each report.
    platform.catalogue_watch = std::make_unique<GioCatalogueWatch>();
    Backend& backend = *new Backend(std::move(platform));

    // The shell facilities, in order. Single instance first: a second start hands its
    // folder and arguments to the running launcher and ends here, before any window exists. So
    // does a start that can neither hand over nor listen: it cannot know that it is alone.
    SingleInstance instance(instance_socket_path(), second_start_text(current_folder(), argc, argv));
    if (instance.outcome() == SingleInstance::Outcome::HandedOver) end_process(0);
    if (instance.outcome() == SingleInstance::Outcome::Failed) {
        std::cerr << "Zoralt cannot start: " << instance.problem() << '\n';
        end_process(1);
    }
    // The URL opener and the autostart entry came with the platform; the global shortcut is
    // installed without a shortcut and gets its display and its toggle once the toolkit runs.

    // Whether the page can have its sandbox is found out in a child process while the toolkit starts.
    WebkitPage::start_sandbox_check();

    // The toolkit, for the event loop that runs everything from here on.
    if (auto started = start_desktop_toolkit(argc, argv); !started) {
        std::cerr << "Failed to setup app: " << started.error() << '\n';
        end_process(1);
    }
    shortcut.attach([&backend] { backend.spotlight().toggle(); },
                    [trace = options.trace_file] {
                        if (trace) append_line(*trace, "keymap-followed");
                    });

    // The window, hidden and centred, with the page loading into it.
    auto& window = *new GtkSpotlightWindow();
    auto& page = *new WebkitPage(
        window.widget(), backend.dispatcher(), backend.events(),
        {.automation = options.automation, .ready_file = options.ready_file, .trace_file = options.trace_file});
    backend.attach_window(&window);
    window.on_closed([] { quit_desktop_loop(); });
    page.load();
    instance.serve({
        .second_start = [&backend](std::string_view) { backend.spotlight().reveal_for_second_start(); },
        .command = [&backend](std::string_view command,
                              std::string_view args_text) { return backend.dispatcher().handle(command, args_text); },
    });

    // The set-up hook; the clipboard monitor reads on connections of its own: to the compositor
    // under a Wayland session that lets it watch the clipboard, else to the X server.
    backend.run_set_up_hook(open_desktop_clipboard(decode_clipboard_image), options.start_hidden, std::cerr);
    // Hide on blur.
    window.on_focus_lost([&backend, trace = options.trace_file] {
        backend.spotlight().on_focus_lost();
        if (trace) append_line(*trace, "focus-lost");
    });
    window.on_focus_gained([trace = options.trace_file] {
        if (trace) append_line(*trace, "focus-gained");
    });
    window.on_focus_request_answered([trace = options.trace_file](bool granted) {
        if (trace) append_line(*trace, granted ? "focus-granted" : "focus-refused");
    });

    run_desktop_loop();

    // The window was closed by the system: the program ends.
    instance.close();
    end_process(0);
}

}  // namespace zoralt
