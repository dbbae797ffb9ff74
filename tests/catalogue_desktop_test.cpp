// The desktop entries of a Linux host: one entry's text, the catalogue on a temporary XDG tree, and
// what search makes of it.
#include "platform/linux/desktop_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fake/fake_platform.h"
#include "platform/linux/desktop_entry.h"
#include "services/search_service.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ScopedEnv;
using testing::TempHome;
using testing::write_text_file;

std::string application_entry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

std::vector<std::string> names_of(const std::vector<SearchResult>& records) {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.name);
    return names;
}

class DesktopCatalogueTest : public ::testing::Test {
protected:
    fs::path user_apps() const { return home.data_home() / "applications"; }
    fs::path system_apps() const { return home.data_dirs() / "applications"; }
    fs::path desktop() const { return home.home() / "Desktop"; }

    TempHome home;
};

TEST_F(DesktopCatalogueTest, RootsFollowTheEnvironmentAndTheUserDirs) {
    const auto roots = desktop_catalogue_roots();
    EXPECT_THAT(roots.application_folders, ElementsAre(user_apps(), system_apps()));
    EXPECT_EQ(roots.desktop, desktop());

    {
        // Each folder once, relative entries ignored, the defaults when nothing is set.
        ScopedEnv dirs("XDG_DATA_DIRS", home.data_dirs().string() + ":share:" + home.data_dirs().string() + "/");
        EXPECT_THAT(desktop_catalogue_roots().application_folders, ElementsAre(user_apps(), system_apps()));
        ScopedEnv unset("XDG_DATA_DIRS", std::nullopt);
        EXPECT_THAT(desktop_catalogue_roots().application_folders,
                    ElementsAre(user_apps(), "/usr/local/share/applications", "/usr/share/applications"));
    }

    write_text_file(home.config_home() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(desktop_catalogue_roots().desktop, home.home() / "Schreibtisch");
    write_text_file(home.config_home() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n");
    EXPECT_EQ(desktop_catalogue_roots().desktop, std::nullopt);  // set to the home: no Desktop
}

TEST_F(DesktopCatalogueTest, ListsTheApplicationsOfTheEntries) {
    write_text_file(user_apps() / "editor.desktop", application_entry("Text Editor"));
    // The user's entry of an id hides the system's, even when it hides the application itself.
    write_text_file(user_apps() / "mail.desktop", application_entry("Mail", "Hidden=true\n"));
    write_text_file(system_apps() / "mail.desktop", application_entry("Mail"));
    write_text_file(system_apps() / "kde" / "konsole.desktop", application_entry("Konsole"));
    write_text_file(system_apps() / "kde-konsole.desktop", application_entry("Konsole Twin"));  // same id
    write_text_file(system_apps() / "hidden-helper.desktop", application_entry("Helper", "NoDisplay=true\n"));
    write_text_file(system_apps() / "site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x\n");
    write_text_file(system_apps() / "other-editor.desktop", application_entry("TEXT EDITOR"));
    write_text_file(system_apps() / "foo-remover.desktop", application_entry("Foo Uninstaller"));
    write_text_file(system_apps() / "broken.desktop", "not an entry\n");
    write_text_file(system_apps() / "notes.txt", application_entry("Notes"));
    write_text_file(system_apps() / "viewer.desktop", application_entry("Image Viewer"));
    write_text_file(desktop() / "My Tool.desktop", application_entry("My Tool"));
    write_text_file(desktop() / "Projects" / "build.desktop", application_entry("Build"));
    fs::create_directories(desktop() / "folder.desktop");
    // A pipe named like an entry must not be opened: reading it would block the scan for good.
    ASSERT_EQ(::mkfifo((desktop() / "pipe.desktop").c_str(), 0600), 0);

    const auto records = scan_desktop_catalogue(desktop_catalogue_roots());
    EXPECT_THAT(names_of(records), ElementsAre("Text Editor", "Konsole", "Image Viewer", "My Tool", "Build"));
    const auto editor = (user_apps() / "editor.desktop").string();
    EXPECT_EQ(records[0],
              (SearchResult{editor, "Text Editor", editor, "Application", "\xF0\x9F\x9A\x80", std::nullopt}));
    EXPECT_EQ(records[1].path, (system_apps() / "kde" / "konsole.desktop").string());
}

TEST_F(DesktopCatalogueTest, SearchFindsScannedApplicationsAheadOfEqualFiles) {
    write_text_file(system_apps() / "zed.desktop", application_entry("Zed Editor"));
    write_text_file(home.home() / "Documents" / "zed.exe", "");  // a prefix match with the launcher bonus

    FakeUserFolders folders;
    folders.roots = {desktop(), home.home() / "Documents"};
    const SearchService search(folders, [roots = desktop_catalogue_roots()] { return scan_desktop_catalogue(roots); });
    search.wait_for_catalogue();
    const auto found = search.search_computer("ZED");
    ASSERT_THAT(names_of(found), ElementsAre("Zed Editor", "zed.exe"));
    EXPECT_EQ(found[0].path, (system_apps() / "zed.desktop").string());
}

TEST(DesktopEntry, ReadsTheKeysOfTheMainGroup) {
    const auto entry = parse_desktop_entry(
        "# comment\n"
        "\n"
        "[Desktop Entry]\r\n"
        "Type=Application\n"
        "Name[de]=Texteditor\n"
        "  Name = Text\\sEditor\\\\1 \n"
        "GenericName=Editor\n"
        "Exec=editor %F\n"
        "NoDisplay=false\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Hidden=true\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry, (DesktopEntry{"Application", "Text Editor\\1 ", false, false}));
    EXPECT_TRUE(is_listed_application(*entry));
}

TEST(DesktopEntry, DecidesWhatIsListed) {
    const struct {
        const char* text;
        bool listed;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=A\n", true},
        {"[Desktop Entry]\nType=Application\nName=A\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nName=A\nNoDisplay=true \n", false},
        {"[Desktop Entry]\nType=Application\nName=A\nNoDisplay=1\n", false},
        {"[Desktop Entry]\nType=Application\nName=A\nHidden=yes\n", true},  // not a boolean of the format
        {"[Desktop Entry]\nType=Link\nName=A\nURL=https://example.org\n", false},
        {"[Desktop Entry]\nName=A\n", false},
        {"[Desktop Entry]\nType=Application\nType=Directory\nName=A\n", false},  // the last value counts
    };
    for (const auto& c : cases) {
        const auto entry = parse_desktop_entry(c.text);
        ASSERT_TRUE(entry) << c.text;
        EXPECT_EQ(is_listed_application(*entry), c.listed) << c.text;
    }
}

TEST(DesktopEntry, RefusesTextsThatAreNotEntries) {
    for (const std::string text :
         {"", "just text\n", "Name=A\n[Desktop Entry]\nType=Application\n",
          "[Other Group]\nName=A\n[Desktop Entry]\nType=Application\n", "[Desktop Entry\nType=Application\n",
          "[Desktop Entry]\nType=Application\nno pair\n"}) {
        EXPECT_FALSE(parse_desktop_entry(text)) << text;
    }
    // Every cut of a real entry, and bytes of every value, are read without harm.
    const std::string full = "[Desktop Entry]\nType=Application\nName=A\\\n\\sB\nHidden=false\n";
    for (std::size_t size = 0; size <= full.size(); ++size) (void)parse_desktop_entry(full.substr(0, size));
    std::string bytes = "[Desktop Entry]\nName=";
    for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
    EXPECT_TRUE(parse_desktop_entry(bytes));
}

}  // namespace
}  // namespace zoralt
