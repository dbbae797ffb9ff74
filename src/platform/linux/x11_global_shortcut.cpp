#include "platform/linux/x11_global_shortcut.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// Xlib defines Status as a macro for int, which would hide zoralt::Status below.
#undef Status

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace zoralt {
namespace {

const char* const kNoDisplay = "Unable to register hotkey: no X display is available";

// Num Lock is Mod2 on practically every keymap; Caps Lock is always Lock. Grabs are made for each
// combination of the two so the shortcut works whatever their state.
constexpr unsigned kIgnoredMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kKeyModifierMasks =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

KeySym keysym_for(Key key) {
    const auto index = static_cast<unsigned>(key);
    if (key >= Key::A && key <= Key::Z) return XK_a + (index - static_cast<unsigned>(Key::A));
    if (key >= Key::Digit0 && key <= Key::Digit9) return XK_0 + (index - static_cast<unsigned>(Key::Digit0));
    if (key >= Key::F1 && key <= Key::F24) return XK_F1 + (index - static_cast<unsigned>(Key::F1));
    if (key >= Key::Numpad0 && key <= Key::Numpad9) return XK_KP_0 + (index - static_cast<unsigned>(Key::Numpad0));
    switch (key) {
        case Key::Backquote: return XK_grave;
        case Key::Minus: return XK_minus;
        case Key::Equal: return XK_equal;
        case Key::BracketLeft: return XK_bracketleft;
        case Key::BracketRight: return XK_bracketright;
        case Key::Backslash: return XK_backslash;
        case Key::Semicolon: return XK_semicolon;
        case Key::Quote: return XK_apostrophe;
        case Key::Comma: return XK_comma;
        case Key::Period: return XK_period;
        case Key::Slash: return XK_slash;
        case Key::Space: return XK_space;
        case Key::Enter: return XK_Return;
        case Key::Tab: return XK_Tab;
        case Key::Backspace: return XK_BackSpace;
        case Key::Escape: return XK_Escape;
        case Key::Delete: return XK_Delete;
        case Key::Insert: return XK_Insert;
        case Key::Home: return XK_Home;
        case Key::End: return XK_End;
        case Key::PageUp: return XK_Prior;
        case Key::PageDown: return XK_Next;
        case Key::ArrowUp: return XK_Up;
        case Key::ArrowDown: return XK_Down;
        case Key::ArrowLeft: return XK_Left;
        case Key::ArrowRight: return XK_Right;
        case Key::CapsLock: return XK_Caps_Lock;
        case Key::NumLock: return XK_Num_Lock;
        case Key::ScrollLock: return XK_Scroll_Lock;
        case Key::PrintScreen: return XK_Print;
        case Key::Pause: return XK_Pause;
        case Key::NumpadAdd: return XK_KP_Add;
        case Key::NumpadSubtract: return XK_KP_Subtract;
        case Key::NumpadMultiply: return XK_KP_Multiply;
        case Key::NumpadDivide: return XK_KP_Divide;
        case Key::NumpadDecimal: return XK_KP_Decimal;
        case Key::NumpadEnter: return XK_KP_Enter;
        case Key::NumpadEqual: return XK_KP_Equal;
        case Key::AudioVolumeUp: return XF86XK_AudioRaiseVolume;
        case Key::AudioVolumeDown: return XF86XK_AudioLowerVolume;
        case Key::AudioVolumeMute: return XF86XK_AudioMute;
        case Key::MediaPlay: return XF86XK_AudioPlay;
        case Key::MediaPause: return XF86XK_AudioPause;
        case Key::MediaPlayPause: return XF86XK_AudioPlay;
        case Key::MediaStop: return XF86XK_AudioStop;
        case Key::MediaTrackNext: return XF86XK_AudioNext;
        case Key::MediaTrackPrevious: return XF86XK_AudioPrev;
        default: return NoSymbol;
    }
}

unsigned x_modifiers_for(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & kModAlt) mask |= Mod1Mask;
    if (modifiers & kModControl) mask |= ControlMask;
    if (modifiers & kModShift) mask |= ShiftMask;
    if (modifiers & kModSuper) mask |= Mod4Mask;
    return mask;
}

// Xlib reports protocol errors through one process-wide handler, so a grab's failure can only be
// seen by swapping that handler around a round trip. The mutex keeps two traps from interleaving;
// errors that are not ours still reach the handler that was installed before.
struct CaughtError {
    unsigned long serial;
    unsigned char code;
};

std::mutex g_trap_mutex;
std::atomic<Display*> g_trap_display{nullptr};
std::atomic<unsigned long> g_trap_first_serial{0};
std::atomic<XErrorHandler> g_previous_handler{nullptr};
std::vector<CaughtError> g_caught;  // written only by the trapping thread, inside its XSync

int trap_error(Display* display, XErrorEvent* event) {
    if (display == g_trap_display.load() && event->serial >= g_trap_first_serial.load()) {
        g_caught.push_back({event->serial, event->error_code});
        return 0;
    }
    const XErrorHandler previous = g_previous_handler.load();
    return previous ? previous(display, event) : 0;
}

// Issues the grabs and waits for the server's verdict on each; answers the errors caught.
std::vector<CaughtError> grab_variants(Display* display, unsigned keycode, unsigned modifiers,
                                       std::array<unsigned long, 4>& serials) {
    std::lock_guard lock(g_trap_mutex);
    // Errors of earlier requests belong to whoever made them, not to this trap.
    XSync(display, False);
    g_caught.clear();
    g_trap_display = display;
    g_trap_first_serial = NextRequest(display);
    g_previous_handler = XSetErrorHandler(trap_error);
    const Window root = DefaultRootWindow(display);
    for (std::size_t i = 0; i < serials.size(); ++i) {
        serials[i] = NextRequest(display);
        XGrabKey(display, static_cast<int>(keycode), modifiers | kIgnoredMasks[i], root, False, GrabModeAsync,
                 GrabModeAsync);
    }
    XSync(display, False);
    XSetErrorHandler(g_previous_handler.load());
    g_trap_display = nullptr;
    return std::move(g_caught);
}

std::string error_text(Display* display, unsigned char code) {
    char buffer[256] = {};
    XGetErrorText(display, code, buffer, sizeof buffer);
    return buffer;
}

}  // namespace

X11GlobalShortcut::X11GlobalShortcut(_XDisplay* display) : X11GlobalShortcut(display, false) {}

X11GlobalShortcut::X11GlobalShortcut(_XDisplay* display, bool own_connection)
    : m_display(display), m_own_connection(own_connection) {}

std::unique_ptr<X11GlobalShortcut> X11GlobalShortcut::with_own_connection() {
    return std::unique_ptr<X11GlobalShortcut>(new X11GlobalShortcut(nullptr, true));
}

X11GlobalShortcut::~X11GlobalShortcut() {
    release_grabs();
    if (m_own_connection && m_display) XCloseDisplay(m_display);
}

Status X11GlobalShortcut::register_shortcut(const Shortcut& shortcut) {
    if (!m_display && m_own_connection) m_display = XOpenDisplay(nullptr);
    if (!m_display) return fail(kNoDisplay);

    release_grabs();

    const KeySym keysym = keysym_for(shortcut.key);
    const unsigned keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(m_display, keysym);
    if (keycode == 0)
        return fail("Unable to register hotkey: Unknown VKCode for " + std::string(key_name(shortcut.key)));

    const unsigned modifiers = x_modifiers_for(shortcut.modifiers);
    std::array<unsigned long, 4> serials{};
    const auto errors = grab_variants(m_display, keycode, modifiers, serials);
    if (errors.empty()) {
        m_registered = shortcut;
        m_keycode = keycode;
        m_x_modifiers = modifiers;
        return ok_status();
    }

    // Keep nothing of a half-taken combination.
    for (std::size_t i = 0; i < serials.size(); ++i) {
        bool failed = false;
        for (const auto& error : errors) failed = failed || error.serial == serials[i];
        if (!failed)
            XUngrabKey(m_display, static_cast<int>(keycode), modifiers | kIgnoredMasks[i],
                       DefaultRootWindow(m_display));
    }
    XSync(m_display, False);

    for (const auto& error : errors)
        if (error.code == BadAccess) return fail("HotKey already registered: " + describe_shortcut(shortcut));
    return fail("Unable to register hotkey: " + error_text(m_display, errors.front().code));
}

void X11GlobalShortcut::unregister_all() { release_grabs(); }

Status X11GlobalShortcut::follow_keymap() {
    if (!m_registered || !m_display) return ok_status();
    // Xlib without XKB keeps the key map it read; told of the change, it reads the new one at the
    // next lookup (with XKB it has read it already).
    int first = 0;
    int last = 0;
    XDisplayKeycodes(m_display, &first, &last);
    XMappingEvent changed{};
    changed.type = MappingNotify;
    changed.display = m_display;
    changed.request = MappingKeyboard;
    changed.first_keycode = first;
    changed.count = last - first + 1;
    XRefreshKeyboardMapping(&changed);
    const Shortcut shortcut = *m_registered;
    // Most changes leave the key where it was (the server reports one each time another keyboard
    // types): the grab then stays, with no moment in which a press would miss it.
    const KeySym keysym = keysym_for(shortcut.key);
    if (keysym != NoSymbol && XKeysymToKeycode(m_display, keysym) == m_keycode) return ok_status();
    return register_shortcut(shortcut);
}

std::optional<Shortcut> X11GlobalShortcut::registered() const { return m_registered; }

bool X11GlobalShortcut::matches(unsigned x_state, unsigned keycode) const {
    if (!m_registered || keycode != m_keycode) return false;
    return (x_state & kKeyModifierMasks & ~(LockMask | Mod2Mask)) == m_x_modifiers;
}

void X11GlobalShortcut::release_grabs() {
    if (!m_registered || !m_display) return;
    for (const unsigned ignored : kIgnoredMasks)
        XUngrabKey(m_display, static_cast<int>(m_keycode), m_x_modifiers | ignored, DefaultRootWindow(m_display));
    // Another client may try the same combination right after; it must find it free.
    XSync(m_display, False);
    m_registered.reset();
    m_keycode = 0;
    m_x_modifiers = 0;
}

}  // namespace zoralt
