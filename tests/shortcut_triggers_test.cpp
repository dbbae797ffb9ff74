#include "model/shortcut_triggers.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoralt {
namespace {

struct Forms {
    std::string text;  // as the settings hold it
    std::string portal;
    std::string accelerator;
};

TEST(ShortcutTriggers, WritesTheShortcutAsThePortalAndGtkTakeIt) {
    const std::vector<Forms> cases = {
        {"Alt+Space", "ALT+space", "<Alt>space"},
        {"Control+Shift+A", "CTRL+SHIFT+a", "<Control><Shift>a"},
        {"Super+Space", "LOGO+space", "<Super>space"},
        // Modifiers come out in one order whatever order the text named them in.
        {"Shift+Super+Alt+Control+Enter", "CTRL+ALT+SHIFT+LOGO+Return", "<Control><Alt><Shift><Super>Return"},
        {"K", "k", "k"},
        {"Alt+7", "ALT+7", "<Alt>7"},
        {"Alt+-", "ALT+minus", "<Alt>minus"},
        {"Control+'", "CTRL+apostrophe", "<Control>apostrophe"},
        {"Alt+F12", "ALT+F12", "<Alt>F12"},
        {"Control+PageDown", "CTRL+Page_Down", "<Control>Page_Down"},
        {"Alt+NumpadAdd", "ALT+KP_Add", "<Alt>KP_Add"},
        {"Alt+Num3", "ALT+KP_3", "<Alt>KP_3"},
        {"Control+VolumeMute", "CTRL+XF86AudioMute", "<Control>XF86AudioMute"},
    };
    for (const auto& forms : cases) {
        SCOPED_TRACE(forms.text);
        const auto shortcut = parse_shortcut_text(forms.text);
        ASSERT_TRUE(shortcut) << shortcut.error();
        EXPECT_EQ(portal_trigger(shortcut.value()), forms.portal);
        EXPECT_EQ(gtk_accelerator(shortcut.value()), forms.accelerator);
    }
}

// The desktops look the key up by its keysym name: a name no keyboard library knows would bind
// nothing.
TEST(ShortcutTriggers, NamesEveryKeyByAKeysymTheKeyboardLibrariesKnow) {
    for (unsigned index = 0; index <= static_cast<unsigned>(Key::MediaTrackPrevious); ++index) {
        const Key key = static_cast<Key>(index);
        const std::string name(keysym_name(key));
        SCOPED_TRACE(std::string(key_name(key)));
        ASSERT_FALSE(name.empty());
        EXPECT_NE(XStringToKeysym(name.c_str()), static_cast<KeySym>(NoSymbol)) << name;
    }
}

}  // namespace
}  // namespace zoralt
