// The clipboard and snippet views and the settings dialog in the real program: texts another
// program copies, snippets made from them, and settings that reach the system.
#include "e2e/page_fixture.h"
#include "platform/linux/x11_global_shortcut.h"

namespace zoralt::testing {
namespace {

namespace fs = std::filesystem;

// Both placeholders keep their surrounding quotes because placeholder() returns the page's value
// dumped as JSON, not the bare text.
const std::string kClipboardPlaceholder = "\"Search clipboard history...\"";
const std::string kSnippetsPlaceholder = "\"Search snippets by name or !trigger...\"";

// Adds helpers for the clipboard cards and dialog fields to the page fixture. Each test first
// fills the history through another program, then opens the view with Tab.
class ViewsTest : public PageTest {
protected:
    std::vector<std::string> previews() { return texts_of(".clipboard-preview"); }

    /// Copies `text` in another program and waits until the launcher has recorded it: the page
    /// reads the history when its view opens, not while it is open.
    void copy_and_wait_for_record(const std::string& text) {
        // The launcher only sees the text once xclip holds the selection. The wait below keeps
        // copies in order, so the history lists the newest first.
        copy_elsewhere(text);
        const auto file = m_home.data_home() / "app.kelvane.zoralt" / "zor_clipboard.json";
        // The entry as the history file stores it: "plain words" gives "content": "plain words".
        // The dump escapes quotes and newlines, so a multi-line text matches its stored form. This
        // relies on the file being written with a space after the colon.
        const std::string needle = "\"content\": " + Json(text).dump();
        ASSERT_TRUE(eventually([&] { return read_text(file).find(needle) != std::string::npos; })) << text;
    }
    std::string field_value(const std::string& selector) {
        // A missing element, or one without a value, yields null. That reads as "(none)", which
        // keeps it apart from an empty field.
        const Json value = run_with("return document.querySelector(arguments[0])?.value ?? null;", selector);
        return value.is_string() ? value.get<std::string>() : "(none)";
    }
};

TEST_F(ViewsTest, CopiedTextsAreListedWithTheirTypeAndEnterCopiesOneBack) {
    copy_and_wait_for_record("https://example.com/a");
    copy_and_wait_for_record("plain words");

    // Tab moves from search to the clipboard view, whose page reads the history when it opens.
    press("Tab");
    ASSERT_TRUE(eventually([&] {
        return previews() == std::vector<std::string>{"plain words", "https://example.com/a"};
    })) << previews().size();
    EXPECT_EQ(texts_of(".count-badge"), std::vector<std::string>{"2 items in history"});
    // The type pills follow the cards' order: the plain words are Text and the URL is Link.
    EXPECT_EQ(texts_of(".card-meta [class*=type-pill]"), (std::vector<std::string>{"Text", "Link"}));

    // The selection starts on the newest card, so Down reaches the older link. Enter puts that
    // link back on the clipboard.
    press("Down");
    press("Return");
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
    EXPECT_TRUE(eventually([&] { return clipboard_text() == "https://example.com/a"; })) << clipboard_text();
}

TEST_F(ViewsTest, ACopiedTextBecomesASnippetThatSearchOffers) {
    copy_and_wait_for_record("Dear team,\nsee you at ten.");
    press("Tab");
    ASSERT_TRUE(eventually([&] { return previews().size() == 1; }));
    // The button has no key, so it is clicked through the driver by its title.
    ASSERT_TRUE(click("[title='Save as Snippet']"));

    ASSERT_TRUE(eventually([&] { return texts_of(".dialog-heading") == std::vector<std::string>{"New Snippet"}; }));
    // The new snippet's text is the copied entry, newline included.
    EXPECT_EQ(field_value(".editor-form textarea"), "Dear team,\nsee you at ten.");
    // A trigger without its "!" is refused with the trigger message.
    type("Mail");
    press("Tab");
    press("ctrl+a");
    type("Mail");
    press("Return");
    EXPECT_TRUE(eventually([&] {
        return texts_of(".form-error") ==
               std::vector<std::string>{"⚠ Trigger prefix should start with '!' (e.g. !email)"};
    }));
    // The focus is still on the refused field, so ctrl+a and "!Mail" replace it. The heading
    // vanishing shows that the dialog saved and closed.
    press("ctrl+a");
    type("!Mail");
    press("Return");
    ASSERT_TRUE(eventually([&] { return texts_of(".dialog-heading").empty(); }));

    press("Tab");
    ASSERT_TRUE(eventually([&] { return placeholder() == kSnippetsPlaceholder; }));
    EXPECT_TRUE(eventually([&] {
        const auto triggers = texts_of(".trigger-pill");
        // The trigger is listed as "!mail", lower-case, though "!Mail" was typed.
        return std::find(triggers.begin(), triggers.end(), "!mail") != triggers.end();
    }));
    // Tab goes from snippets back to search, where typing the trigger offers the snippet as the
    // selected row.
    press("Tab");
    type("!mail");
    std::optional<Row> selected;
    EXPECT_TRUE(eventually([&] { return (selected = selected_row()) && selected->title == "Mail (!mail)"; }))
        << (selected ? selected->title : "no row selected") << " of " << rows().size() << " rows, field \""
        << field_value("input") << '"';
}

TEST_F(ViewsTest, EntriesAreDeletedOneByOneAndClearedAtOnce) {
    // Each copy is recorded before the next, so the cards read third, second, first.
    for (const std::string text : {"first", "second", "third"}) {
        copy_and_wait_for_record(text);
    }
    press("Tab");
    ASSERT_TRUE(eventually([&] { return previews().size() == 3; }));
    // The selected card is the newest, "third", so deleting it leaves second, then first.
    ASSERT_TRUE(click(".view-card.selected [title='Delete (Del)']"));
    EXPECT_TRUE(eventually([&] { return previews() == std::vector<std::string>{"second", "first"}; }));
    ASSERT_TRUE(click("[title='Clear all history']"));
    EXPECT_TRUE(eventually(
        [&] { return texts_of(".empty-state-title") == std::vector<std::string>{"Clipboard History is Empty"}; }));
    const auto history = read_text(m_home.data_home() / "app.kelvane.zoralt" / "zor_clipboard.json");
    // Clearing leaves the history file as an empty JSON array, not a deleted file.
    EXPECT_EQ(history, "[]");
}

TEST_F(ViewsTest, CopiedMarkupIsShownAsTextAndRunsNothing) {
    const std::string hostile =
        "<img src=x onerror=\"window.__zoraltHostile = 1\"><script>window.__zoraltHostile = 2</script>";
    copy_and_wait_for_record(hostile);
    press("Tab");
    ASSERT_TRUE(eventually([&] { return previews().size() == 1; }));
    // The preview's textContent equals the raw markup, so it was inserted as text.
    EXPECT_EQ(previews().front(), hostile);
    EXPECT_EQ(run("return document.querySelectorAll('.card-list img, .card-list script').length;"), 0);
    // The global is set by neither the onerror handler nor the script, so neither ran.
    EXPECT_EQ(run("return window.__zoraltHostile ?? null;"), nullptr);
}

// The autostart entry is written only for a launcher that no other user can replace, so this one
// runs from such a folder wherever the checkout stands.
class SettingsViewTest : public ViewsTest {
protected:
    // The copy is a member, built before this body runs, and m_program must be set before
    // PageTest::SetUp starts the launcher.
    SettingsViewTest() { m_program = m_copy.program(); }

    LauncherCopy m_copy{LauncherCopy::Folder::private_to_the_user};
};

TEST_F(SettingsViewTest, RecordANewShortcutThatReallyTogglesAndSwitchAutostart) {
    const auto autostart_entry = m_home.config_home() / "autostart" / "Zoralt.desktop";
    ASSERT_TRUE(click("[aria-label='Settings']"));
    // Retried, since the button only appears once the settings dialog has rendered.
    ASSERT_TRUE(eventually([&] { return click_button("Record New Shortcut"); }));
    ASSERT_TRUE(
        eventually([&] { return run("return document.querySelector('.recorder.recording') !== null;") == true; }));
    // The recorder is active, so the chord becomes the candidate shortcut instead of acting on the
    // page.
    press("ctrl+shift+k");
    ASSERT_TRUE(eventually([&] { return texts_of(".recorder-message.valid").size() == 1; }));
    ASSERT_TRUE(click_button("Save Hotkey"));
    ASSERT_TRUE(eventually([&] {
        const auto status = texts_of(".settings-status");
        return status.size() == 1 && status.front().starts_with("✓");
    })) << texts_of(".settings-status").size();

    // The switch moves once the backend has written or removed the entry.
    EXPECT_FALSE(fs::exists(autostart_entry));
    ASSERT_TRUE(click("[aria-label='Toggle launch on system startup']"));
    EXPECT_TRUE(eventually([&] { return fs::exists(autostart_entry); }));
    // The entry runs the private copy with --autostart, on a line of its own.
    EXPECT_NE(read_text(autostart_entry).find("\nExec=" + m_copy.program().string() + " --autostart\n"),
              std::string::npos)
        << read_text(autostart_entry);
    EXPECT_TRUE(eventually([&] {
        // aria-checked is a string attribute, so it is compared with "true", not with a boolean.
        return run("return document.querySelector(\"[aria-label='Toggle launch on system "
                   "startup']\").getAttribute('aria-checked');") == "true";
    }));
    ASSERT_TRUE(click("[aria-label='Toggle launch on system startup']"));
    EXPECT_TRUE(eventually([&] { return !fs::exists(autostart_entry); }));

    ASSERT_TRUE(click_button("Done"));
    press("Escape");
    ASSERT_TRUE(eventually([&] { return !m_x->is_viewable(m_window); }));
    // The old shortcut is released: once the launcher has sent everything it did so far, another
    // program can take it.
    ASSERT_TRUE(m_x->round_trip(m_window));
    {
        // DISPLAY is set only inside this block, for the new X connection that the shortcut object
        // opens.
        ScopedEnv display("DISPLAY", xvfb().display_name());
        auto other = X11GlobalShortcut::with_own_connection();
        auto alt_space = parse_shortcut_text("Alt+Space");
        ASSERT_TRUE(alt_space.ok());
        // Registering succeeds only if no client still grabs Alt+Space.
        EXPECT_TRUE(other->register_shortcut(alt_space.value()).ok()) << "the old shortcut is still held";
    }
    press("ctrl+shift+k");
    EXPECT_TRUE(eventually([&] { return m_x->is_viewable(m_window); }));
    // The footer now names the recorded chord, one key per kbd element.
    EXPECT_EQ(texts_of(".launcher-footer .shortcut-tip kbd"), (std::vector<std::string>{"Control", "Shift", "K"}));
}

}  // namespace
}  // namespace zoralt::testing
