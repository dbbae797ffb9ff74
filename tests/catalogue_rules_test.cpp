// The catalogue's rules on fixture trees and fixture query output: names, the Start Menu walk of a
// Windows host and the start-apps output.
#include "platform/windows/windows_catalogue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/application_list.h"
#include "support/application_tree.h"
#include "support/file_links.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempDir;
using ::testing::UnorderedElementsAre;
using testing::write_text_file;

const std::string kRocket = "\xF0\x9F\x9A\x80";

// Record names in the order the catalogue returned them, so ElementsAre checks order while
// UnorderedElementsAre checks only membership.
std::vector<std::string> names_of(const std::vector<SearchResult>& records) {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.name);
    return names;
}

// The first record whose name equals `name` byte for byte, or nullptr, so a lookup must use the
// exact case the catalogue listed.
const SearchResult* named(const std::vector<SearchResult>& records, std::string_view name) {
    for (const auto& record : records)
        if (record.name == name) return &record;
    return nullptr;
}

// The listed name is the stem before the last "."; the extension must be lnk, url or exe in any
// case. Any other extension, an empty stem, or a stem or extension that is not valid UTF-8 gives
// no name: "Foo..lnk" keeps "Foo." while "Foo.lnk.txt" gives nothing.
TEST(CatalogueRules, ListedNamesOfStartMenuEntries) {
    const struct {
        const char* file;
        std::optional<std::string> name;
    } cases[] = {
        {"Foo.lnk", "Foo"},
        {"Foo.LNK", "Foo"},
        {"Foo.Url", "Foo"},
        {"Setup.exe", "Setup"},
        {"Foo Bar 2.0.lnk", "Foo Bar 2.0"},
        {"Foo..lnk", "Foo."},
        {"Foo.txt", std::nullopt},
        {"Foo.lnk.txt", std::nullopt},
        {"Foo", std::nullopt},
        {".lnk", std::nullopt},  // its only "." is the first character: no extension
        {"..", std::nullopt},
        {"\xFF.lnk", std::nullopt},  // a stem that is not text
        {"Foo.l\xFFnk", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(windows_application_name(c.file), c.name) << c.file;
}

// add returns whether the record was kept. It refuses a name equal to one already kept when case
// is ignored, a name holding "uninstall" in any case, an empty name and a name that is not valid
// UTF-8. ÉCLAIR against éclair shows that case is ignored beyond ASCII too.
TEST(CatalogueRules, ListKeepsTheFirstOfANameAndNoUninstallers) {
    ApplicationList list;
    EXPECT_TRUE(list.add("a", "Foo", "a"));
    EXPECT_FALSE(list.add("b", "FOO", "b"));
    EXPECT_FALSE(list.add("c", "Uninstall Bar", "c"));
    EXPECT_FALSE(list.add("d", "Bar UNINSTALLER", "d"));
    EXPECT_TRUE(list.add("e", "Bar", "e"));  // an uninstaller never takes a name
    EXPECT_FALSE(list.add("f", "", "f"));
    EXPECT_FALSE(list.add("g", "\xC3", "g"));
    EXPECT_TRUE(list.add("h", "ÉCLAIR", "h"));
    EXPECT_FALSE(list.add("i", "éclair", "i"));
    // records() keeps the order of addition and gives each record the fixed category and icon and
    // no size; the three-argument add leaves the keywords empty.
    EXPECT_EQ(list.records(), (std::vector<SearchResult>{{"a", "Foo", "a", "Application", kRocket, std::nullopt},
                                                         {"e", "Bar", "e", "Application", kRocket, std::nullopt},
                                                         {"h", "ÉCLAIR", "h", "Application", kRocket, std::nullopt}}));
    // Keywords that could never match are not kept.
    EXPECT_TRUE(list.add("j", "Jot", "j", {"Notes", "", "\xC3", "pad"}));
    // The kept keywords stay in their given order and case.
    EXPECT_THAT(list.records().back().keywords, ElementsAre("Notes", "pad"));
}

// Each of the first two folders gives its Start Menu Programs subfolder, per-user first and then
// all users, and the desktop is used as given. A folder passed as nullopt is left out, which
// shortens the list rather than leaving a gap.
TEST(CatalogueRules, WindowsRootsAreBothStartMenusThenTheDesktop) {
    EXPECT_THAT(windows_catalogue_roots(fs::path("R"), fs::path("P"), fs::path("D")),
                ElementsAre(fs::path("R") / "Microsoft" / "Windows" / "Start Menu" / "Programs",
                            fs::path("P") / "Microsoft" / "Windows" / "Start Menu" / "Programs", fs::path("D")));
    EXPECT_THAT(windows_catalogue_roots(std::nullopt, fs::path("P"), std::nullopt),
                ElementsAre(fs::path("P") / "Microsoft" / "Windows" / "Start Menu" / "Programs"));
}

// Both Start Menus and a Desktop, as a Windows host would find them.
class StartMenuTree : public ::testing::Test {
protected:
    // Writes an empty file under one root, with the platform's separators so the path compares
    // equal to what the walk reports. Root indices follow windows_catalogue_roots: 0 is per-user,
    // 1 all users, 2 the Desktop.
    fs::path entry(std::size_t root, const fs::path& relative) {
        const fs::path path = (roots[root] / relative).make_preferred();
        write_text_file(path, "");
        return path;
    }

    // A folder outside every root, reached only through the folder link that is made on the
    // Desktop.
    fs::path outside() const { return dir.path() / "Elsewhere"; }

    TempDir dir;
    const std::vector<fs::path> roots =
        windows_catalogue_roots(dir.path() / "Roaming", dir.path() / "ProgramData", dir.path() / "Desktop");
};

// Depth counts the entry itself: a file directly in a root is depth 1, so "a/b/c/Deep.LNK" is
// depth 4 and "a/b/c/d/Deeper.lnk" is depth 5.
TEST_F(StartMenuTree, WalkTakesShortcutsAndProgramsToDepthFourFollowingLinks) {
    const auto own_foo = entry(0, "Foo.lnk");
    entry(0, "Tools/Bar.url");
    entry(0, "Tools/Uninstall Bar.lnk");
    entry(0, "Tools/Bar Uninstaller.lnk");
    entry(0, "Tools/readme.txt");
    entry(0, "a/b/c/Deep.LNK");                      // depth 4: seen
    entry(0, "a/b/c/d/Deeper.lnk");                  // depth 5: never reached
    fs::create_directories(roots[0] / "Suite.exe");  // a folder qualifies like a file
    entry(1, "FOO.lnk");
    const auto shared_baz = entry(1, "Accessories/Baz.exe");
    entry(2, "baz.url");
    entry(2, "Notes.txt");
    write_text_file(outside() / "Linked App.lnk", "");
    // "Linked App" lives only behind this link, so it is found only if the walk follows links, and
    // its path is reported through the link rather than at the target.
    testing::make_folder_link(outside(), roots[2] / "Linked");

    // Passing nullopt gives no start-apps output, so only the file walk adds records.
    const auto records = windows_catalogue(roots, std::nullopt);
    // Bar appears once although it has a .url and two uninstaller shortcuts. FOO and baz are
    // dropped as repeats of names already seen in root order, and the .txt files are never listed.
    EXPECT_THAT(names_of(records), UnorderedElementsAre("Foo", "Bar", "Deep", "Suite", "Baz", "Linked App"));
    ASSERT_NE(named(records, "Foo"), nullptr);
    EXPECT_EQ(named(records, "Foo")->path, own_foo.string());  // the per-user shortcut wins
    EXPECT_EQ(named(records, "Foo")->id, own_foo.string());
    EXPECT_EQ(named(records, "Baz")->path, shared_baz.string());  // all users' beats the Desktop
    EXPECT_EQ(named(records, "Linked App")->path, (roots[2] / "Linked" / "Linked App.lnk").string());
    EXPECT_EQ(named(records, "Foo")->category, "Application");
    EXPECT_EQ(named(records, "Foo")->icon, kRocket);
    EXPECT_EQ(named(records, "Foo")->size_str, std::nullopt);
}

// Roots missing from disk give an empty list rather than an error, and an empty start-apps text
// adds nothing beside the one Desktop entry.
TEST_F(StartMenuTree, RootsThatDoNotExistYieldNothing) {
    EXPECT_THAT(windows_catalogue(roots, std::nullopt), IsEmpty());
    entry(2, "Only.lnk");
    EXPECT_THAT(names_of(windows_catalogue(roots, std::string())), ElementsAre("Only"));
}

// The command prints one "Name|AppID" line per Start app, which is the shape add_start_apps reads
// below.
TEST(CatalogueRules, StartAppsQueryIsPowerShellsGetStartApps) {
    EXPECT_EQ(start_apps_query(), (ProgramCall{"powershell",
                                               {"-NoProfile", "-NonInteractive", "-Command",
                                                "Get-StartApps | ForEach-Object { $_.Name + '|' + $_.AppID }"}}));
}

// Each line splits at its first "|". Name and id are trimmed of spaces and carriage returns. Lines
// without a bar, blank lines and lines with an empty name are skipped. The id may be empty or hold
// more bars. Names already in the list, such as Notepad from a shortcut or Calculator from an
// earlier line, and uninstallers are refused as ApplicationList::add refuses them.
TEST(CatalogueRules, StartAppsOutputGivesStoreApps) {
    ApplicationList list;
    list.add("C:\\Start\\Notepad.lnk", "Notepad", "C:\\Start\\Notepad.lnk");
    add_start_apps(
        "  Calculator | Some.Package_abc!App  \r\n"
        "A|B|C\r\n"
        "\r\n"
        "   \n"
        "no bar here\n"
        " | Orphan.Id\n"
        "Empty Id|\n"
        "NOTEPAD|Microsoft.Notepad!App\n"
        "calculator|Other!App\n"
        "Foo Uninstaller|Foo!Remove\n"
        "caf\xC3|Bad.Bytes\r\r\n"
        "Last|Line!App\r",
        list);
    const auto records = list.take();
    // The invalid byte in "caf" is replaced and the line is kept, whereas ApplicationList::add
    // refuses a name with raw invalid bytes.
    ASSERT_THAT(names_of(records), ElementsAre("Notepad", "Calculator", "A", "Empty Id", "caf\xEF\xBF\xBD", "Last"));
    // A store app's id is its AppID with a "uwp:" prefix, while path holds the bare AppID.
    EXPECT_EQ(records[1], (SearchResult{"uwp:Some.Package_abc!App", "Calculator", "Some.Package_abc!App", "Application",
                                        kRocket, std::nullopt}));
    EXPECT_EQ(records[2].id, "uwp:B|C");
    EXPECT_EQ(records[2].path, "B|C");
    EXPECT_EQ(records[3].id, "uwp:");  // an empty id is accepted
    EXPECT_EQ(records[3].path, "");
    EXPECT_EQ(records[4].path, "Bad.Bytes");
    EXPECT_EQ(records[5].path, "Line!App");
}

}  // namespace
}  // namespace zoralt
