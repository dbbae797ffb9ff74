// Where the data folder and the search roots are on a freedesktop system.
#include <gtest/gtest.h>

#include "platform/linux/xdg_user_folders.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

using testing::ScopedEnv;
using testing::TempHome;
using testing::write_text_file;

// Only two forms of value are accepted: a quoted absolute path, or a quoted path starting with
// "$HOME/"; escaped quotes inside the value become plain quotes.
TEST(UserDirs, ParsesTheTwoAllowedForms) {
    const auto folders = parse_user_dirs(
        "# comment\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"/data/down loads\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n"
        "XDG_PICTURES_DIR=relative/not/allowed\n"
        "XDG_VIDEOS_DIR=\"$HOMEVIDEOS\"\n"
        "XDG_MUSIC_DIR=\"$HOME/\"\n",
        "/home/u");
    EXPECT_EQ(folders.at("XDG_DESKTOP_DIR"), "/home/u/Schreibtisch");
    EXPECT_EQ(folders.at("XDG_DOWNLOAD_DIR"), "/data/down loads");
    EXPECT_EQ(folders.at("XDG_DOCUMENTS_DIR"), "/home/u/My \"Docs\"");
    // "$HOME/" alone comes back as the home folder without the trailing slash.
    EXPECT_EQ(folders.at("XDG_MUSIC_DIR"), "/home/u");
    // An unquoted value is dropped, so no entry appears for that key.
    EXPECT_FALSE(folders.contains("XDG_PICTURES_DIR"));
    // "$HOMEVIDEOS" is dropped because "$HOME" is not followed by a slash.
    EXPECT_FALSE(folders.contains("XDG_VIDEOS_DIR"));
}

// With no user-dirs.dirs the roots are the five defaults under home, in this order; the music
// folder is never a root.
TEST(XdgUserFolders, ResolvesRootsInOrderWithDefaults) {
    TempHome home;
    XdgUserFolders folders;
    const auto h = home.home();
    EXPECT_EQ(folders.search_roots(),
              (std::vector<std::filesystem::path>{h / "Desktop", h / "Downloads", h / "Documents", h / "Pictures",
                                                  h / "Videos"}));
    // A folder set to the home folder itself is switched off, not a reason to walk the whole home.
    write_text_file(home.config_home() / "user-dirs.dirs",
                    "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    // The same object sees the newly written file, so the file is read on each call; Desktop is
    // dropped and Documents keeps its place in the order.
    EXPECT_EQ(folders.search_roots(),
              (std::vector<std::filesystem::path>{h / "Downloads", "/srv/docs", h / "Pictures", h / "Videos"}));
}

// The data folder is the app folder under XDG_DATA_HOME, read again on each call.
TEST(XdgUserFolders, PutsTheDataFolderUnderXdgDataHome) {
    TempHome home;
    XdgUserFolders folders;
    EXPECT_EQ(folders.data_folder(), home.data_home() / "app.kelvane.zoralt");
    ScopedEnv relative("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
    // With a relative XDG_DATA_HOME the fallback is home/.local/share.
    EXPECT_EQ(folders.data_folder(), home.home() / ".local/share/app.kelvane.zoralt");
}

}  // namespace
}  // namespace zoralt
