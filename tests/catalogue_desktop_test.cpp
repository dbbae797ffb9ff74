// The desktop entries of a Linux host: the catalogue that GIO reads from a temporary XDG tree,
// what search makes of it, its rescan when an application is installed, and the system's own
// entries against GIO's own view of them.
#include "platform/linux/desktop_catalogue.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "platform/fake/fake_platform.h"
#include "platform/linux/gio_catalogue_watch.h"
#include "services/search_service.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::ScopedEnv;
using testing::TempHome;
using testing::write_text_file;

const std::string kRocket = "\xF0\x9F\x9A\x80";

std::string application_entry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n" + extra;
}

std::vector<std::string> names_of(const std::vector<SearchResult>& records) {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.name);
    return names;
}

bool lists(const std::vector<SearchResult>& records, const std::string& name) {
    return std::ranges::any_of(records, [&](const SearchResult& record) { return record.name == name; });
}

std::vector<SearchResult> scan() { return scan_desktop_catalogue(desktop_catalogue_roots()); }

class DesktopCatalogueTest : public ::testing::Test {
protected:
    fs::path user_apps() const { return home.data_home() / "applications"; }
    fs::path system_apps() const { return home.data_dirs() / "applications"; }
    fs::path desktop() const { return home.home() / "Desktop"; }

    // GLib reads the XDG folders once per process, where its watch then stays: a test of that
    // watch needs a process whose first look came from its own home, as ctest gives each test.
    bool glib_watches_this_home() const { return g_get_user_data_dir() == home.data_home().string(); }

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

TEST_F(DesktopCatalogueTest, ListsTheApplicationsOfTheEntriesInFolderOrder) {
    write_text_file(user_apps() / "editor.desktop", application_entry("Text Editor"));
    write_text_file(system_apps() / "kde" / "konsole.desktop", application_entry("Konsole"));
    write_text_file(system_apps() / "kde-konsole.desktop", application_entry("Konsole Twin"));  // same id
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

    const auto records = scan();
    EXPECT_THAT(names_of(records), ElementsAre("Text Editor", "Konsole", "Image Viewer", "My Tool", "Build"));
    const auto editor = (user_apps() / "editor.desktop").string();
    EXPECT_EQ(records[0],
              (SearchResult{editor, "Text Editor", editor, "Application", kRocket, std::nullopt, {"true"}}));
    EXPECT_EQ(records[1].path, (system_apps() / "kde" / "konsole.desktop").string());
}

// Each key that decides whether and how an entry is listed, one entry per case. The tests' desktop
// is "X-Zoralt-Test:X-Zoralt-Other" (tests/support/test_main.cpp); the language German.
TEST_F(DesktopCatalogueTest, GioDecidesWhichEntriesAreListedAndUnderWhichName) {
    ASSERT_STREQ(std::getenv("XDG_CURRENT_DESKTOP"), ZORALT_TEST_DESKTOPS);
    const ScopedEnv language("LANGUAGE", "de");
    const ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    const struct Case {
        const char* id;
        std::string user_entry;    // in the user's folder; none when empty
        std::string system_entry;  // in the system's folder; none when empty
        const char* listed_as;     // nullptr: neither entry is listed
    } cases[] = {
        {"plain", "", application_entry("Plain"), "Plain"},
        {"localised", "", application_entry("Calculator", "Name[de]=Taschenrechner\nName[fr]=Calculatrice\n"),
         "Taschenrechner"},
        {"hidden", "", application_entry("Hidden App", "Hidden=true\n"), nullptr},
        {"no-display", "", application_entry("Helper", "NoDisplay=true\n"), nullptr},
        {"only-here", "", application_entry("Only Here", "OnlyShowIn=GNOME;X-Zoralt-Other;\n"), "Only Here"},
        {"only-elsewhere", "", application_entry("Only Elsewhere", "OnlyShowIn=GNOME;KDE;\n"), nullptr},
        {"not-here", "", application_entry("Not Here", "NotShowIn=X-Zoralt-Test;\n"), nullptr},
        {"not-elsewhere", "", application_entry("Not Elsewhere", "NotShowIn=KDE;\n"), "Not Elsewhere"},
        {"try-missing", "", application_entry("Try Missing", "TryExec=zoralt-no-such-program\n"), nullptr},
        {"try-present", "", application_entry("Try Present", "TryExec=true\n"), "Try Present"},
        {"exec-missing", "", "[Desktop Entry]\nType=Application\nName=Exec Missing\nExec=zoralt-no-such-program %U\n",
         nullptr},
        {"nameless", "", "[Desktop Entry]\nType=Application\nExec=true\n", nullptr},
        {"link", "", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.org\n", nullptr},
        // The user's entry of an id hides the system's, also when it hides the application itself
        // or is of no use here.
        {"mail", application_entry("Mail Mine"), application_entry("Mail System"), "Mail Mine"},
        {"mail-hidden", application_entry("Mail Gone", "Hidden=true\n"), application_entry("Mail Kept"), nullptr},
        {"mail-broken", application_entry("Mail Broken", "TryExec=zoralt-no-such-program\n"),
         application_entry("Mail Whole"), nullptr},
    };
    for (const auto& c : cases) {
        if (!c.user_entry.empty()) write_text_file(user_apps() / (std::string(c.id) + ".desktop"), c.user_entry);
        if (!c.system_entry.empty()) write_text_file(system_apps() / (std::string(c.id) + ".desktop"), c.system_entry);
    }

    const auto records = scan();
    std::set<std::string> expected;
    for (const auto& c : cases) {
        if (c.listed_as != nullptr) {
            expected.insert(c.listed_as);
            EXPECT_TRUE(lists(records, c.listed_as)) << c.id;
        }
    }
    for (const auto& record : records) EXPECT_TRUE(expected.contains(record.name)) << record.name;
    EXPECT_EQ(records.size(), expected.size());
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

// Generic names, keywords (both in the user's language) and program names find an application
// after every name that matches, graded like names among themselves.
TEST_F(DesktopCatalogueTest, GenericNamesKeywordsAndProgramsMatchBelowEveryName) {
    const ScopedEnv language("LANGUAGE", "de");
    const ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
    const fs::path programs = home.home() / "bin";
    write_text_file(programs / "browserctl", "#!/bin/sh\n");
    fs::permissions(programs / "browserctl", fs::perms::owner_all);
    const ScopedEnv path("PATH", programs.string() + ":" + std::getenv("PATH"));

    write_text_file(system_apps() / "a-firefox.desktop",
                    application_entry("Firefox ESR", "GenericName=Web Browser\nKeywords=Internet;WWW;\n"));
    write_text_file(system_apps() / "b-tools.desktop", application_entry("Browser Tools", "Keywords=browser;\n"));
    write_text_file(system_apps() / "c-chromium.desktop",
                    application_entry("Chromium", "GenericName=Web\nGenericName[de]=Browser\n"));
    write_text_file(system_apps() / "d-lynx.desktop",
                    application_entry("Lynx", "Keywords=text;\nKeywords[de]=Textbrowser;Netz;\n"));
    write_text_file(system_apps() / "e-navigator.desktop",
                    "[Desktop Entry]\nType=Application\nName=Navigator\nExec=\"" + (programs / "browserctl").string() +
                        "\" --new\n");
    write_text_file(system_apps() / "f-viewer.desktop", application_entry("Viewer", "GenericName=Image Viewer\n"));
    write_text_file(home.home() / "Documents" / "old browser notes.txt", "");  // the weakest file match

    FakeUserFolders folders;
    folders.roots = {home.home() / "Documents"};
    const SearchService search(folders, [roots = desktop_catalogue_roots()] { return scan_desktop_catalogue(roots); });
    search.wait_for_catalogue();
    const auto found = search.search_computer("browser");
    // The name's prefix, the file's substring, then keywords: equal, prefix (the program), and
    // the substrings in catalogue order.
    EXPECT_THAT(names_of(found),
                ElementsAre("Browser Tools", "old browser notes.txt", "Chromium", "Navigator", "Firefox ESR", "Lynx"));
    EXPECT_THAT(names_of(search.search_computer("netz")), ElementsAre("Lynx"));
    EXPECT_THAT(names_of(search.search_computer("internet")), ElementsAre("Firefox ESR"));

    // The page gets the same six fields as before, keywords never.
    const auto chromium = (system_apps() / "c-chromium.desktop").string();
    EXPECT_EQ(to_json(found.at(2)),
              Json::parse(R"({"id":")" + chromium + R"(","name":"Chromium","path":")" + chromium +
                          R"(","category":"Application","icon":")" + kRocket + R"(","size_str":null})"));
}

TEST_F(DesktopCatalogueTest, AnApplicationInstalledLaterIsFoundOnceGioReportsIt) {
    if (!glib_watches_this_home()) GTEST_SKIP() << "GLib watches an earlier test's home: run this test alone";
    write_text_file(system_apps() / "first.desktop", application_entry("First Tool"));

    FakeUserFolders folders;
    SearchService search(folders, [roots = desktop_catalogue_roots()] { return scan_desktop_catalogue(roots); });
    GioCatalogueWatch watch;
    int reports = 0;
    watch.start([&] {
        ++reports;
        search.rescan_catalogue();
    });
    search.wait_for_catalogue();
    ASSERT_THAT(names_of(search.search_computer("tool")), ElementsAre("First Tool"));

    // Installed as packages do, complete under another name and then renamed into place; into
    // the user's folder, which does not exist yet.
    write_text_file(home.home() / "staging.desktop", application_entry("Second Tool"));
    fs::create_directories(user_apps());
    fs::rename(home.home() / "staging.desktop", user_apps() / "second.desktop");

    // Each report scans again; the entry is there after the report of its arrival.
    bool timed_out = false;
    const auto time_out = +[](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    };
    const guint limit = g_timeout_add_seconds(20, time_out, &timed_out);
    std::vector<std::string> names;
    int seen_reports = 0;
    while (!timed_out) {
        g_main_context_iteration(nullptr, TRUE);
        if (reports == seen_reports) continue;
        seen_reports = reports;
        search.wait_for_catalogue();
        names = names_of(search.search_computer("tool"));
        if (names.size() == 2) break;
    }
    if (!timed_out) g_source_remove(limit);
    EXPECT_GT(reports, 0);
    EXPECT_THAT(names, ElementsAre("Second Tool", "First Tool"));  // the user's folder comes first
}

// The system's own entries, read-only: the catalogue lists what GIO's menu view shows, by the same
// names, minus the list's own rules (a name once, no uninstallers).
TEST_F(DesktopCatalogueTest, SystemEntriesMatchGiosOwnView) {
    const ScopedEnv dirs("XDG_DATA_DIRS", "/usr/share");
    const gchar* const* glib_dirs = g_get_system_data_dirs();
    if (glib_dirs[0] == nullptr || std::string(glib_dirs[0]) != "/usr/share" || glib_dirs[1] != nullptr)
        GTEST_SKIP() << "GLib read the data folders of an earlier test: run this test alone";

    std::map<std::string, std::string> shown;  // path -> name, as GIO's view has them
    GList* all = g_app_info_get_all();
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* info = G_DESKTOP_APP_INFO(item->data);
        const char* file = g_desktop_app_info_get_filename(info);
        if (file != nullptr && g_app_info_should_show(G_APP_INFO(info)))
            shown[file] = g_app_info_get_name(G_APP_INFO(info));
    }
    g_list_free_full(all, g_object_unref);
    if (shown.empty()) GTEST_SKIP() << "the system has no application entries";

    const auto records = scan();
    std::set<std::string> listed_names;
    for (const auto& record : records) {
        ASSERT_TRUE(shown.contains(record.path)) << record.path;
        EXPECT_EQ(record.name, shown.at(record.path)) << record.path;
        EXPECT_EQ(record.id, record.path);
        g_autofree gchar* folded = g_utf8_casefold(record.name.c_str(), -1);
        listed_names.insert(folded);
    }
    for (const auto& [file, name] : shown) {
        const auto& path = file;
        const bool listed = std::ranges::any_of(records, [&](const SearchResult& r) { return r.path == path; });
        g_autofree gchar* folded = g_utf8_casefold(name.c_str(), -1);
        const bool dropped_by_rule =
            listed_names.contains(folded) || std::string(folded).find("uninstall") != std::string::npos;
        EXPECT_TRUE(listed || dropped_by_rule) << path;
    }
}

}  // namespace
}  // namespace zoralt
