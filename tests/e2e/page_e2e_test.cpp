// The launcher page in the real program: real key presses on a private X server, the page read
// through WebKitWebDriver, files in a temporary home and a process the test started itself.
#include <signal.h>

#include "e2e/page_fixture.h"
#include "model/image.h"
#include "services/image_codecs.h"

namespace zoralt::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(PageTest, TypingFindsAFileAndEnterOpensItAndHidesTheWindow) {
    const auto report = m_home.home() / "Documents" / "report.txt";
    write_text_file(report, std::string(2048, 'x'));

    type("report");
    ASSERT_TRUE(eventually([&] { return has_row("report.txt"); })) << query();
    std::optional<Row> selected;
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "report.txt"; }));
    EXPECT_EQ(selected->category, "Document");
    EXPECT_EQ(selected->size, "2.0 KB");

    press("Return");
    EXPECT_TRUE(eventually([&] { return read_text(opened_record()) == report.string() + "\n"; }))
        << read_text(opened_record());
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
}

TEST_F(PageTest, KillListsAProcessTheTestStartedAndEndsItLeavingTheWindowOpen) {
    // A name of its own, so that no other process matches the filter, and free of power words
    // ("sleep", "lock", …): the row Enter acts on must be this process.
    const auto program = m_home.home() / "bin" / "zoraltidler";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    ChildProcess sleeper({program.string(), "300"});
    ASSERT_GT(sleeper.pid(), 0);

    type("kill zoraltidle");
    std::optional<Row> selected;
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "zoraltidler"; }))
        << rows().size();
    EXPECT_EQ(selected->category, "Process");

    press("Return");
    ASSERT_TRUE(eventually([&] { return sleeper.exited(); }));
    EXPECT_EQ(sleeper.end_signal(), std::optional<int>(SIGKILL));
    // The list is asked for again with the same filter, and the window stays.
    EXPECT_TRUE(eventually([&] { return !has_row("zoraltidler"); }));
    EXPECT_TRUE(m_x->is_viewable(m_window));
    EXPECT_EQ(query(), "\"kill zoraltidle\"");
}

TEST_F(PageTest, TheFirstKeyTypedAfterAQuickShortcutTapReachesTheField) {
    // A quick tap sends the shortcut's four key events at once: the Alt press reaches the page
    // just before the window hides. The first key typed after the next show must not be lost.
    for (int round = 0; round < 3; ++round) {
        type("budg");
        ASSERT_TRUE(eventually([&] { return query() == "\"budg\""; }));
        ASSERT_EQ(xdotool({"key", "--delay", "0", "alt+space"}), 0);
        ASSERT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
        press("alt+space");
        ASSERT_TRUE(eventually([&] { return m_x->is_viewable(m_window) && m_x->has_focus(m_window); }));
        ASSERT_TRUE(eventually([&] { return query() == "\"\""; }));
        type("report");
        EXPECT_TRUE(eventually([&] { return query() == "\"report\""; })) << "round " << round << ": " << query();
        press("ctrl+a");
        press("BackSpace");
    }
}

TEST_F(PageTest, TabCyclesTheModesAndEscapeWalksBackToHiding) {
    const std::string search = "\"Zoralt (files, apps, math, !snippets)...\"";
    const std::string clipboard = "\"Search clipboard history...\"";
    const std::string snippets = "\"Search snippets by name or !trigger...\"";

    type("abc");
    ASSERT_TRUE(eventually([&] { return query() == "\"abc\""; }));
    press("Tab");
    EXPECT_TRUE(eventually([&] { return placeholder() == clipboard; })) << placeholder();
    press("Tab");
    EXPECT_TRUE(eventually([&] { return placeholder() == snippets; })) << placeholder();
    press("Tab");
    EXPECT_TRUE(eventually([&] { return placeholder() == search; })) << placeholder();
    EXPECT_EQ(query(), "\"abc\"") << "the query is each mode's filter";
    EXPECT_TRUE(field_has_focus());

    press("Tab");
    ASSERT_TRUE(eventually([&] { return placeholder() == clipboard; }));
    press("Escape");
    EXPECT_TRUE(eventually([&] { return query() == "\"\""; }));
    EXPECT_EQ(placeholder(), clipboard);
    press("Escape");
    EXPECT_TRUE(eventually([&] { return placeholder() == search; }));
    EXPECT_TRUE(m_x->is_viewable(m_window));
    press("Escape");
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
}

TEST_F(PageTest, InstantActionsAnswerAsYouTypeAndEnterCopiesTheValueShown) {
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"2^10", "1024"},
        {"coral", "HEX: #FF7F50"},
        {"1700000000", "ISO-8601: 2023-11-14T22:13:20.000Z"},
        {"case hello world", "snake_case: hello_world"},
        {"www.example.com", "Open https://www.example.com"},
    };
    for (const auto& [query, title] : answers) {
        press("ctrl+a");
        type(query);
        EXPECT_TRUE(eventually([&, title = title] {
            const auto shown = titles();
            return std::find(shown.begin(), shown.end(), title) != shown.end();
        })) << query;
    }

    press("ctrl+a");
    type("2^10");
    std::optional<Row> selected;
    ASSERT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "1024"; }));
    press("Return");
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
    EXPECT_TRUE(eventually([&] { return clipboard_text() == "1024"; })) << clipboard_text();

    // A fresh identifier on every list: the one shown is the one copied.
    press("alt+space");
    ASSERT_TRUE(eventually([&] { return m_x->is_viewable(m_window) && query() == "\"\""; }));
    type("uuid");
    // The file search's answer rebuilds the list with a new identifier: read the one shown once
    // the search is over and the spinner gone.
    ASSERT_TRUE(eventually([&] {
        return query() == "\"uuid\"" && run("return document.querySelector('.spinner') === null;") == true &&
               (selected = selected_row()) && selected->title.starts_with("UUID v4: ");
    }));
    const std::string uuid = selected->title.substr(std::string("UUID v4: ").size());
    press("Return");
    EXPECT_TRUE(eventually([&] { return clipboard_text() == uuid; })) << clipboard_text() << " vs " << uuid;
}

// The rows' images from an icon theme installed into the test home before the launcher starts:
// the fallback theme, which GTK reads whatever theme the desktop names.
class RowImageTest : public PageTest {
protected:
    void SetUp() override {
        const auto theme = m_home.data_home() / "icons" / "hicolor";
        write_text_file(theme / "index.theme",
                        "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps,32x32/mimetypes\n\n"
                        "[32x32/apps]\nSize=32\nType=Threshold\n\n[32x32/mimetypes]\nSize=32\nType=Threshold\n");
        const std::string image = encode_png(Image{32, 32, 4, 8, std::vector<std::uint8_t>(32 * 32 * 4, 180)}).value();
        write_text_file(theme / "32x32/apps/zoralt-iconcheck.png", image);
        write_text_file(theme / "32x32/mimetypes/inode-directory.png", image);
        for (const auto& [name, icon] : {std::pair{"calc", "zoralt-iconcheck"}, {"missing", "zoralt-iconcheck-none"}}) {
            write_text_file(m_home.data_home() / "applications" / (std::string("iconcheck-") + name + ".desktop"),
                            std::string("[Desktop Entry]\nType=Application\nName=Iconcheck ") + name +
                                "\nExec=/bin/true\nIcon=" + icon + "\n");
        }
        fs::create_directories(m_home.home() / "Documents" / "iconcheck-folder");
        PageTest::SetUp();
    }

    /// What each row's icon box shows, by the row's title: "image <natural width>" once the
    /// theme image has replaced the emoji, "loading <emoji>" before, and "<emoji>" with no image.
    std::map<std::string, std::string> leading_icons() {
        const Json found = run(R"(
            return Array.from(document.querySelectorAll('.search-item-row'), (row) => {
              const text = row.querySelector('.item-icon')?.textContent ?? '';
              const image = row.querySelector('.item-icon img');
              const shown = !image ? text : image.classList.contains('loading') ? `loading ${text}`
                : `image ${image.naturalWidth}${text}`;
              return [row.querySelector('.item-title')?.textContent ?? '', shown];
            });)");
        std::map<std::string, std::string> result;
        if (found.is_array())
            for (const auto& row : found) result[row[0].get<std::string>()] = row[1].get<std::string>();
        return result;
    }
};

TEST_F(RowImageTest, ApplicationAndFolderRowsShowTheThemeImageAndAMissingIconKeepsTheEmoji) {
    type("iconcheck");
    std::map<std::string, std::string> icons;
    EXPECT_TRUE(eventually([&] {
        icons = leading_icons();
        return icons["Iconcheck calc"] == "image 32" && icons["iconcheck-folder"] == "image 32" &&
               icons["Iconcheck missing"] == "\U0001F680";
    })) << ::testing::PrintToString(icons);
}

}  // namespace
}  // namespace zoralt::testing
