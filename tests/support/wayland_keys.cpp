// wayland-keys: presses keys in a Wayland session as a keyboard of its seat would, for tests.
//
//   wayland-keys COMBINATION...      e.g. wayland-keys alt+space Escape ctrl+shift+k
//   wayland-keys --hold REQUESTS DONE
//
// Each combination is pressed and released in turn: its modifiers (ctrl, alt, shift, super) down,
// the key down and up, the modifiers up. The keyboard uploads a whole US keymap, as a physical
// keyboard's compositor would, so that X11 programs under XWayland read the same keys as native
// ones (a keymap that holds only the keys pressed makes XWayland read other keycodes). Connects
// by WAYLAND_DISPLAY; ends with 0 once the compositor has received every key, 2 on bad usage, 1
// when the session offers no virtual keyboard.
//
// With --hold it is the seat's keyboard for good, as a desktop has one: a keyboard that comes
// for each press makes the compositor hand the keyboard focus back to a window each time. It
// prints "ready" once the keyboard is up, then reads lines of combinations from the FIFO
// REQUESTS, presses each line's and appends a line to the file DONE once the compositor has
// received them. Ends when the compositor does.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener{&on_global, &on_global_remove};

std::uint32_t now_ms() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<std::uint32_t>(time.tv_sec * 1000 + time.tv_nsec / 1'000'000);
}

class Keyboard {
public:
    Keyboard(zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap)
        : m_keyboard(keyboard), m_keymap(keymap), m_state(xkb_state_new(keymap)) {}
    ~Keyboard() { xkb_state_unref(m_state); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // The key that gives `keysym` without a modifier, as an xkb keycode.
    std::optional<xkb_keycode_t> key_of(xkb_keysym_t keysym) const {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= xkb_keymap_max_keycode(m_keymap); ++code) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &symbols);
            for (int i = 0; i < count; ++i)
                if (symbols[i] == keysym) return code;
        }
        return std::nullopt;
    }

    void send(xkb_keycode_t code, bool down) {
        // Wayland carries evdev codes: xkb's less its offset of 8.
        zwp_virtual_keyboard_v1_key(m_keyboard, now_ms(), code - 8,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(m_state, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
    }

private:
    zwp_virtual_keyboard_v1* m_keyboard;
    xkb_keymap* m_keymap;
    xkb_state* m_state;
};

xkb_keysym_t keysym_of(std::string_view name) {
    static constexpr std::pair<std::string_view, const char*> kModifiers[] = {
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"alt", "Alt_L"},
        {"shift", "Shift_L"},  {"super", "Super_L"},     {"logo", "Super_L"},
    };
    for (const auto& [alias, keysym] : kModifiers)
        if (name == alias) return xkb_keysym_from_name(keysym, XKB_KEYSYM_NO_FLAGS);
    const std::string text(name);
    const xkb_keysym_t exact = xkb_keysym_from_name(text.c_str(), XKB_KEYSYM_NO_FLAGS);
    return exact != XKB_KEY_NoSymbol ? exact : xkb_keysym_from_name(text.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
}

// "alt+space" as the keys to hold, the last one the key pressed; nothing when a name is unknown.
std::optional<std::vector<xkb_keycode_t>> keys_of(const Keyboard& keyboard, std::string_view combination) {
    std::vector<xkb_keycode_t> keys;
    while (!combination.empty()) {
        const auto plus = combination.find('+', 1);
        const auto name = combination.substr(0, plus);
        const auto code = keyboard.key_of(keysym_of(name));
        if (!code) return std::nullopt;
        keys.push_back(*code);
        combination = plus == std::string_view::npos ? std::string_view() : combination.substr(plus + 1);
    }
    if (keys.empty()) return std::nullopt;
    return keys;
}

using Combinations = std::vector<std::vector<xkb_keycode_t>>;

// The combinations named, or the first unknown name.
std::optional<Combinations> combinations_of(const Keyboard& keyboard, const std::vector<std::string>& names,
                                            std::string& unknown) {
    Combinations combinations;
    for (const auto& name : names) {
        auto keys = keys_of(keyboard, name);
        if (!keys) {
            unknown = name;
            return std::nullopt;
        }
        combinations.push_back(std::move(*keys));
    }
    return combinations;
}

// Presses each combination in turn; returns once the compositor has received them.
void press(wl_display* display, Keyboard& keyboard, const Combinations& combinations) {
    for (const auto& keys : combinations) {
        for (const auto key : keys) keyboard.send(key, true);
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) keyboard.send(*key, false);
        wl_display_roundtrip(display);
    }
}

// The --hold loop: requests from the FIFO, the compositor's events, until the compositor ends.
int hold(wl_display* display, Keyboard& keyboard, const char* requests_path, const char* done_path) {
    // Opened for writing too, so that it never reads an end while no test has it open.
    const int requests = open(requests_path, O_RDWR | O_CLOEXEC);
    if (requests < 0) {
        std::perror("wayland-keys: requests");
        return 1;
    }
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string pending;
    pollfd watched[2] = {{wl_display_get_fd(display), POLLIN, 0}, {requests, POLLIN, 0}};
    for (;;) {
        wl_display_flush(display);
        if (poll(watched, 2, -1) < 0) continue;
        if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && wl_display_dispatch(display) == -1) return 0;
        if ((watched[1].revents & POLLIN) == 0) continue;
        char buffer[512];
        const ssize_t got = read(requests, buffer, sizeof buffer);
        if (got <= 0) return 1;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::vector<std::string> names;
            std::istringstream words(line);
            for (std::string word; words >> word;) names.push_back(word);
            std::string unknown;
            const auto combinations = combinations_of(keyboard, names, unknown);
            if (combinations) press(display, keyboard, *combinations);
            std::ofstream(done_path, std::ios::app) << (combinations ? "pressed " : "unknown key in ") << line << '\n';
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool holding = argc == 4 && std::strcmp(argv[1], "--hold") == 0;
    if (argc < 2 || (std::strcmp(argv[1], "--hold") == 0 && !holding)) {
        std::fprintf(stderr,
                     "usage: wayland-keys COMBINATION...   (e.g. alt+space Escape)\n"
                     "       wayland-keys --hold REQUESTS DONE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland-keys: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.seat || !globals.manager) {
        std::fprintf(stderr, "wayland-keys: the session offers no virtual keyboard\n");
        return 1;
    }

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        std::fprintf(stderr, "wayland-keys: no US keymap\n");
        return 1;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) {
        std::perror("wayland-keys: keymap");
        return 1;
    }
    std::free(text);

    auto* device = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    zwp_virtual_keyboard_v1_keymap(device, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    close(fd);
    Keyboard keyboard(device, keymap);
    if (holding) return hold(display, keyboard, argv[2], argv[3]);

    std::string unknown;
    const auto combinations = combinations_of(keyboard, std::vector<std::string>(argv + 1, argv + argc), unknown);
    if (!combinations) {
        std::fprintf(stderr, "wayland-keys: unknown key in \"%s\"\n", unknown.c_str());
        return 2;
    }
    // The compositor reads the keymap before the first key.
    wl_display_roundtrip(display);
    press(display, keyboard, *combinations);

    zwp_virtual_keyboard_v1_destroy(device);
    wl_display_roundtrip(display);
    zwp_virtual_keyboard_manager_v1_destroy(globals.manager);
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    wl_display_disconnect(display);
    return 0;
}
