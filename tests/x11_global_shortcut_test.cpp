/*
 * Tests global key grabs against a private Xvfb server, using several Xlib connections that act as
 * separate clients competing for the same combination. Each test registers a combination through
 * X11GlobalShortcut and checks the result against a second client that tries to register the same
 * one. The tests cover refusal and release, rollback of partly successful grabs, re-registration,
 * following a keymap change, modifier matching, a missing key and a connection opened lazily from
 * DISPLAY. The shortcut objects are declared after the DisplayPtr they use, so they are destroyed
 * before that connection closes. One test injects a real key press through xdotool and reads the
 * resulting event.
 */
#include "platform/linux/x11_global_shortcut.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_home.h"
#include "support/xvfb.h"

// Last: Xlib's macros (None, Bool, Status) break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

// Used by run_xdotool to copy this process's environment into the child.
extern char** environ;

namespace zoralt {
namespace {

using testing::ScopedEnv;

const char* const kNoDisplay = "Unable to register hotkey: no X display is available";
const Shortcut kAltSpace{kModAlt, Key::Space};

// Lets unique_ptr close a connection at scope end, and closing a connection drops every grab that
// client held.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

class X11GlobalShortcutTest : public testing::XvfbTest {
protected:
    // Uses EXPECT rather than ASSERT because this returns a value; callers assert that the result
    // is non-null.
    DisplayPtr connect() {
        DisplayPtr display(XOpenDisplay(xvfb().display_name().c_str()));
        EXPECT_NE(display, nullptr) << "cannot connect to " << xvfb().display_name();
        return display;
    }
};

TEST_F(X11GlobalShortcutTest, CombinationHeldByAnotherClientIsRefusedUntilReleased) {
    const auto first_display = connect();
    const auto second_display = connect();
    ASSERT_TRUE(first_display && second_display);
    // Two connections make two clients, and the server lets only one of them grab a given
    // combination.
    X11GlobalShortcut first(first_display.get());
    X11GlobalShortcut second(second_display.get());

    ASSERT_TRUE(first.register_shortcut(kAltSpace).ok());
    EXPECT_EQ(first.registered(), kAltSpace);

    // The second client is refused while the first holds the grab, and a refusal records nothing
    // as registered.
    const auto refused = second.register_shortcut(kAltSpace);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "HotKey already registered: " + describe_shortcut(kAltSpace));
    EXPECT_EQ(second.registered(), std::nullopt);

    first.unregister_all();
    EXPECT_EQ(first.registered(), std::nullopt);
    // Once the first client releases, the second can take the same combination.
    EXPECT_TRUE(second.register_shortcut(kAltSpace).ok());
}

// Another layout or keyboard puts the key on another key code: the grab goes with it.
TEST_F(X11GlobalShortcutTest, TheGrabFollowsTheKeyToItsNewKeyCode) {
    const auto ours = connect();
    const auto other = connect();
    ASSERT_TRUE(ours && other);
    const Shortcut shortcut{kModControl | kModAlt, Key::F9};
    X11GlobalShortcut grab(ours.get());
    ASSERT_TRUE(grab.register_shortcut(shortcut).ok());
    // Looks up where F9 sits now, through the second connection.
    const unsigned old_code = XKeysymToKeycode(other.get(), XK_F9);
    ASSERT_NE(old_code, 0u);

    // F9 moves to a free key code, as a new layout would put it.
    int first = 0;
    int last = 0;
    // Searches from the highest key code downward for the first one whose keysyms are all
    // NoSymbol.
    XDisplayKeycodes(other.get(), &first, &last);
    int new_code = 0;
    for (int code = last; code >= first && new_code == 0; --code) {
        int per_code = 0;
        // XGetKeyboardMapping allocates the keysym list, and XFree releases it after checking.
        KeySym* symbols = XGetKeyboardMapping(other.get(), static_cast<KeyCode>(code), 1, &per_code);
        bool free = true;
        for (int i = 0; i < per_code; ++i) free = free && symbols[i] == NoSymbol;
        XFree(symbols);
        if (free) new_code = code;
    }
    // A keymap with no free code fails the test.
    ASSERT_NE(new_code, 0);
    KeySym f9 = XK_F9;
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(other.get(), new_code, 1, &f9, 1);
    XChangeKeyboardMapping(other.get(), static_cast<int>(old_code), 1, &none, 1);
    // Flushes the keymap change to the server before follow_keymap reads it.
    XSync(other.get(), False);

    ASSERT_TRUE(grab.follow_keymap().ok());
    // ControlMask | Mod1Mask is the X state for Control+Alt.
    EXPECT_TRUE(grab.matches(ControlMask | Mod1Mask, static_cast<unsigned>(new_code)));
    EXPECT_FALSE(grab.matches(ControlMask | Mod1Mask, old_code));
    // The server agrees: the new key code is taken, the old one free.
    X11GlobalShortcut another(other.get());
    // A third client on the second connection is refused on the new key code.
    const auto refused = another.register_shortcut(shortcut);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "HotKey already registered: " + describe_shortcut(shortcut));
    grab.unregister_all();
    EXPECT_TRUE(another.register_shortcut(shortcut).ok());

    // Without a shortcut there is nothing to follow.
    X11GlobalShortcut idle(ours.get());
    EXPECT_TRUE(idle.follow_keymap().ok());
    EXPECT_EQ(idle.registered(), std::nullopt);
}

TEST_F(X11GlobalShortcutTest, RefusedRegistrationKeepsNoneOfItsVariants) {
    const auto holder_display = connect();
    const auto refused_display = connect();
    const auto checker_display = connect();
    ASSERT_TRUE(holder_display && refused_display && checker_display);

    // Another client holds only the Caps Lock variant, so three of the four grabs succeed.
    Display* holder = holder_display.get();
    const auto keycode = XKeysymToKeycode(holder, XK_space);
    // The holder takes only Alt+Lock+space on the root window.
    XGrabKey(holder, keycode, Mod1Mask | LockMask, DefaultRootWindow(holder), False, GrabModeAsync, GrabModeAsync);
    XSync(holder, False);

    X11GlobalShortcut refused(refused_display.get());
    const auto status = refused.register_shortcut(kAltSpace);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "HotKey already registered: " + describe_shortcut(kAltSpace));

    // After the holder lets go, the checker succeeds only if the refused registration released the
    // three variants it had grabbed.
    XUngrabKey(holder, keycode, Mod1Mask | LockMask, DefaultRootWindow(holder));
    XSync(holder, False);
    X11GlobalShortcut checker(checker_display.get());
    EXPECT_TRUE(checker.register_shortcut(kAltSpace).ok()) << "the refused registration kept a grab";
}

TEST_F(X11GlobalShortcutTest, ReRegisteringReleasesThePreviousCombination) {
    const auto display = connect();
    const auto other_display = connect();
    ASSERT_TRUE(display && other_display);
    X11GlobalShortcut shortcut(display.get());
    X11GlobalShortcut other(other_display.get());

    ASSERT_TRUE(shortcut.register_shortcut(kAltSpace).ok());
    // Registering a second combination must release Alt+Space, so the other client can take
    // Alt+Space but is refused Ctrl+Shift+K.
    ASSERT_TRUE(shortcut.register_shortcut({kModControl | kModShift, Key::K}).ok());
    EXPECT_TRUE(other.register_shortcut(kAltSpace).ok());
    EXPECT_FALSE(other.register_shortcut({kModControl | kModShift, Key::K}).ok());
}

TEST_F(X11GlobalShortcutTest, OwnConnectionOpensFromDisplayAtFirstRegistration) {
    std::unique_ptr<X11GlobalShortcut> own;
    {
        ScopedEnv no_display("DISPLAY", std::nullopt);
        // Without DISPLAY, the first registration fails; the ScopedEnv restores the variable at
        // the closing brace, and the next registration then connects.
        own = X11GlobalShortcut::with_own_connection();
        const auto status = own->register_shortcut(kAltSpace);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), kNoDisplay);
    }
    ScopedEnv display("DISPLAY", xvfb().display_name());
    ASSERT_TRUE(own->register_shortcut(kAltSpace).ok());

    const auto other_display = connect();
    ASSERT_TRUE(other_display);
    X11GlobalShortcut other(other_display.get());
    EXPECT_FALSE(other.register_shortcut(kAltSpace).ok());
    // Destroying the object closes its own connection, which frees the combination for the other
    // client.
    own.reset();  // closing the connection releases the grab
    EXPECT_TRUE(other.register_shortcut(kAltSpace).ok());
}

TEST_F(X11GlobalShortcutTest, KeyMissingFromTheKeymapIsReportedByName) {
    const auto display = connect();
    ASSERT_TRUE(display);
    // The test is skipped on a server whose keymap has F24, because its aim is a key missing from
    // the keymap.
    if (XKeysymToKeycode(display.get(), XK_F24) != 0) GTEST_SKIP() << "this server's keymap has F24";
    X11GlobalShortcut shortcut(display.get());
    const auto status = shortcut.register_shortcut({kModAlt, Key::F24});
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Unable to register hotkey: Unknown VKCode for F24");
    EXPECT_EQ(shortcut.registered(), std::nullopt);
}

TEST(X11GlobalShortcutNoDisplay, EveryRegistrationAnswersTheNoDisplayText) {
    // With a null display, registration answers the no-display text, unregister_all is called
    // without error and matches answers false.
    X11GlobalShortcut borrowed(nullptr);
    const auto status = borrowed.register_shortcut(kAltSpace);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), kNoDisplay);
    borrowed.unregister_all();
    EXPECT_FALSE(borrowed.matches(Mod1Mask, 65));
}

TEST_F(X11GlobalShortcutTest, MatchesIgnoresLockBitsButNotOtherModifiers) {
    const auto display = connect();
    ASSERT_TRUE(display);
    X11GlobalShortcut shortcut(display.get());
    const unsigned k = XKeysymToKeycode(display.get(), XK_k);
    EXPECT_FALSE(shortcut.matches(ControlMask | ShiftMask, k)) << "nothing is registered yet";
    ASSERT_TRUE(shortcut.register_shortcut({kModControl | kModShift, Key::K}).ok());

    const unsigned held = ControlMask | ShiftMask;
    // Lock, Mod2, a mouse button bit and bit 13 are ignored when matching, but a missing Shift or
    // an extra Mod1 or Mod4 causes a mismatch.
    const std::vector<std::pair<unsigned, bool>> states = {
        {held, true},
        {held | LockMask, true},
        {held | Mod2Mask, true},
        {held | LockMask | Mod2Mask, true},
        {held | Button1Mask, true},
        {held | (1u << 13), true},  // second keyboard group
        {ControlMask, false},
        {held | Mod1Mask, false},
        {held | Mod4Mask, false},
        {0, false},
    };
    for (const auto& [state, expected] : states) EXPECT_EQ(shortcut.matches(state, k), expected) << "state " << state;
    // The same modifiers held on a different key code do not match.
    EXPECT_FALSE(shortcut.matches(held, k + 1));
}

// Runs xdotool against the private display; true when it exited 0.
bool run_xdotool(const std::string& display_name, const std::vector<std::string>& arguments) {
    // Replaces any inherited DISPLAY entry, since rfind(…, 0) == 0 is a prefix test, so the child
    // sees exactly one DISPLAY.
    std::vector<std::string> environment{"DISPLAY=" + display_name};
    for (char** entry = environ; *entry; ++entry)
        if (std::string(*entry).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*entry);
    std::vector<std::string> argument_strings{"xdotool"};
    argument_strings.insert(argument_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    std::vector<char*> envp;
    // The argv and envp pointers point into the string vectors, which are not resized after this
    // point.
    for (auto& text : argument_strings) argv.push_back(text.data());
    for (auto& text : environment) envp.push_back(text.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execvpe("xdotool", argv.data(), envp.data());
        // 127 reports a failed exec, and _exit skips the parent's exit handlers that the child
        // inherited.
        _exit(127);
    }
    int status = 0;
    // Retries only on EINTR; any other wait error counts as failure.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool xdotool_installed() {
    // Checks only these two fixed paths, not PATH.
    return access("/usr/bin/xdotool", X_OK) == 0 || access("/usr/local/bin/xdotool", X_OK) == 0;
}

TEST_F(X11GlobalShortcutTest, PressingTheCombinationDeliversAKeyPressToTheGrabbingClient) {
    if (!xdotool_installed()) GTEST_SKIP() << "xdotool is not installed";
    const auto display = connect();
    ASSERT_TRUE(display);
    X11GlobalShortcut shortcut(display.get());
    ASSERT_TRUE(shortcut.register_shortcut(kAltSpace).ok());

    ASSERT_TRUE(run_xdotool(xvfb().display_name(), {"key", "alt+space"}));

    bool pressed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pressed && std::chrono::steady_clock::now() < deadline) {
        // With no event queued, waits on the connection's socket for up to 100 ms before checking
        // again.
        if (XPending(display.get()) == 0) {
            pollfd entry{ConnectionNumber(display.get()), POLLIN, 0};
            poll(&entry, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display.get(), &event);
        // Only a KeyPress whose state and key code satisfy matches counts as delivered.
        if (event.type == KeyPress) pressed = shortcut.matches(event.xkey.state, event.xkey.keycode);
    }
    EXPECT_TRUE(pressed);
}

}  // namespace
}  // namespace zoralt
