// The clipboard history and snippet files, what an entry records about a text, and the monitor's
// cycle against a fake clipboard.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "model/record_json.h"
#include "platform/fake/fake_clipboard.h"
#include "services/clipboard_entry.h"
#include "services/clipboard_service.h"
#include "services/identifiers.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/unicode.h"
#include "support/uuid.h"

namespace zoralt {
namespace {

using testing::TempDir;
using testing::write_text_file;

// Builds an entry through make_clipboard_item, so counts, preview and type come from the code
// under test; the id and timestamp default because most tests look only at the content.
ClipboardItem item(std::string content, std::string id = "id", std::int64_t at = 1) {
    return make_clipboard_item(std::move(content), std::move(id), at);
}

TEST(ClipboardEntry, CountsPreviewsAndClassifies) {
    const struct {
        std::string text;
        std::uint64_t chars, lines;
        std::string preview, type;
    } cases[] = {
        {"word", 4, 1, "word", "Text"},
        {"two\nlines\n", 10, 2, "two", "Text"},
        {"a\r\n\r\nb", 6, 3, "a", "Text"},
        {"\n  \nbody", 8, 3, "Whitespace content", "Text"},
        {"héllo 📁", 7, 1, "héllo 📁", "Text"},
        {"   https://example.com/x  ", 26, 1, "https://example.com/x", "Link"},
        {"HTTPS://EXAMPLE.COM", 19, 1, "HTTPS://EXAMPLE.COM", "Text"},
        {"#abc", 4, 1, "#abc", "Color"},
        {"#a1b2c3", 7, 1, "#a1b2c3", "Color"},
        {"# Heading", 9, 1, "# Heading", "Color"},
        {"#abcde", 6, 1, "#abcde", "Text"},
        {"rgba(1,2,3,0.5)", 15, 1, "rgba(1,2,3,0.5)", "Color"},
        {"please let me know", 18, 1, "please let me know", "Code"},
        {"x => y", 6, 1, "x => y", "Code"},
        {"} and {", 7, 1, "} and {", "Code"},
    };
    for (const auto& c : cases) {
        const auto entry = item(c.text);
        EXPECT_EQ(entry.char_count, c.chars) << c.text;
        EXPECT_EQ(entry.line_count, c.lines) << c.text;
        EXPECT_EQ(entry.preview, c.preview) << c.text;
        EXPECT_EQ(entry.item_type, c.type) << c.text;
    }
}

// A first line over 100 bytes keeps 97 bytes plus "...", so the preview is 100 bytes; exactly 100
// stays whole. When byte 97 falls inside a multi-byte character, the cut moves back to that
// character's start, leaving 96 bytes here.
TEST(ClipboardEntry, LongFirstLinesAreCutOnACharacterBoundary) {
    EXPECT_EQ(make_preview(std::string(150, 'a') + "\nmore"), std::string(97, 'a') + "...");
    EXPECT_EQ(make_preview(std::string(100, 'a')), std::string(100, 'a'));
    std::string accented(96, 'a');
    for (int i = 0; i < 10; ++i) accented += "é";  // byte 97 falls inside the first "é"
    const auto preview = make_preview(accented);
    EXPECT_EQ(preview, std::string(96, 'a') + "...");
    EXPECT_TRUE(is_valid_utf8(preview));
}

// The version nibble always becomes 4 and the variant bits become binary 10, so all-ones input
// gives "4fff" and "bfff" in those groups. Two fresh identifiers are expected to differ.
TEST(Uuid, IsVersionFourInLowerCase) {
    EXPECT_EQ(format_uuid_v4(
                  {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
              "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_EQ(format_uuid_v4({}), "00000000-0000-4000-8000-000000000000");
    EXPECT_NE(new_uuid_v4(), new_uuid_v4());
}

constexpr const char* kOneEntryFile =
    "[\n  {\n    \"id\": \"a\",\n    \"content\": \"x\\ny \\\"q\\\" \\u0001 é\",\n    \"preview\": \"x\",\n"
    "    \"item_type\": \"Text\",\n    \"copied_at\": -5,\n    \"char_count\": 9,\n    \"line_count\": 2\n  }\n]";

// A file loads only as a JSON array of whole entries. A missing line_count, a negative count, a
// fractional copied_at, a bare object, text after the array or bytes before it each give an empty
// history.
TEST(ClipboardHistoryFile, KeepsItsExactLayoutAndLoadsOnlyWholeFiles) {
    TempDir dir;
    const auto file = dir.path() / "zor_clipboard.json";
    write_text_file(file, kOneEntryFile);
    ClipboardHistory loaded(file);
    ASSERT_EQ(loaded.items().size(), 1u);
    EXPECT_EQ(render_record_file(loaded.items()), kOneEntryFile);
    EXPECT_EQ(render_record_file(std::vector<ClipboardItem>{}), "[]");

    const std::string broken[] = {
        R"([{"id":"a","content":"x","preview":"x","item_type":"Text","copied_at":1,"char_count":1}])",
        R"([{"id":"a","content":"x","preview":"x","item_type":"Text","copied_at":1,"char_count":-1,"line_count":1}])",
        R"([{"id":"a","content":"x","preview":"x","item_type":"Text","copied_at":1.5,"char_count":1,"line_count":1}])",
        R"({"id":"a"})",
        "[] x",
        "\xEF\xBB\xBF[]",
    };
    for (const auto& text : broken) {
        write_text_file(file, text);
        EXPECT_TRUE(ClipboardHistory(file).items().empty()) << text;
        EXPECT_EQ(read_file(file), text);  // left alone until the next change
    }
}

// i % 149 makes entries 0 and 149 both "text 0", so the stored file holds one repeat; the
// 100-entry cap and de-duplication apply only when record writes.
TEST(ClipboardHistoryFile, LoadsEverythingStoredThenRecordsDedupesAndCaps) {
    TempDir dir;
    const auto file = dir.path() / "data" / "zor_clipboard.json";
    std::vector<ClipboardItem> stored;
    for (int i = 0; i < 150; ++i) stored.push_back(item("text " + std::to_string(i % 149), "id" + std::to_string(i)));
    write_text_file(file, render_record_file(stored));
    ClipboardHistory history(file);
    EXPECT_EQ(history.items().size(), 150u);  // taken as stored, duplicate included

    // record puts the new entry first, removes every older entry with the same content (both
    // stored "text 0"s here), then trims to 100.
    ASSERT_TRUE(history.record(item("text 0", "new")).ok());
    const auto items = history.items();
    ASSERT_EQ(items.size(), 100u);
    EXPECT_EQ(items[0].id, "new");
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](auto& i) { return i.content == "text 0"; }), 1);
    EXPECT_EQ(read_file(file), render_record_file(items));
#ifndef _WIN32  // on Windows the profile folder's access list keeps it private
    // The history file is left readable and writable by its owner only.
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
}

// A small bound for the history file, and texts of which three fit in it beside a few short ones.
constexpr std::size_t kSmallBound = 8192;
// resize pads with 'x' to exactly 2000 bytes whatever the number, and the number stays on the
// first line.
std::string large_text(int number) {
    std::string text = "large " + std::to_string(number) + "\n";
    text.resize(2000, 'x');
    return text;
}

// Bracketed ids, newest first, so one string shows both order and count.
std::string id_list(const std::vector<ClipboardItem>& items) {
    std::string out;
    for (const auto& i : items) out += "[" + i.id + "]";
    return out;
}

// Entries are dropped from the oldest end until the rendered file fits. After six large records
// only 5, 4 and 3 remain, and the small old entry goes too, being older than all of them.
TEST(ClipboardHistoryFile, RecordingPastTheSizeBoundDropsTheOldestEntries) {
    TempDir dir;
    const auto file = dir.path() / "zor_clipboard.json";
    ClipboardHistory history(file, kSmallBound);
    ASSERT_TRUE(history.record(item("small and old", "old")).ok());
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(history.record(item(large_text(i), std::to_string(i))).ok());

    const auto items = history.items();
    EXPECT_EQ(id_list(items), "[5][4][3]");
    const auto written = read_file(file).value_or("");
    EXPECT_EQ(written, render_record_file(items));
    EXPECT_LE(written.size(), kSmallBound);
    // Three large entries are the most that fit, since the file plus one more large text exceeds
    // the bound.
    EXPECT_GT(written.size() + large_text(2).size(), kSmallBound)
        << "an older entry was dropped that would have fitted";

    // Short copies still come in beside the large ones while they fit.
    ASSERT_TRUE(history.record(item("small and new", "new")).ok());
    EXPECT_EQ(id_list(history.items()), "[new][5][4][3]");

    // The file stays within the bound whatever the texts hold: escaped characters count as written.
    const std::string escaped(500, '\x01');
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(history.record(item(escaped + std::to_string(i), "e" + std::to_string(i))).ok());
    EXPECT_EQ(id_list(history.items()), "[e3][e2]");
    EXPECT_LE(read_file(file).value_or("").size(), kSmallBound);
}

// Loading a file over the bound keeps entries from its front, the newest end, while they fit: here
// seven, up to s3. The file on disk is not rewritten.
TEST(ClipboardHistoryFile, AFileAboveTheSizeBoundLoadsItsNewestEntries) {
    TempDir dir;
    const auto file = dir.path() / "zor_clipboard.json";
    std::vector<ClipboardItem> stored;
    for (int i = 0; i < 6; ++i) {
        stored.push_back(item("small " + std::to_string(i), "s" + std::to_string(i)));
        stored.push_back(item(large_text(i), "L" + std::to_string(i)));
    }
    const std::string written = render_record_file(stored);
    write_text_file(file, written);
    ClipboardHistory history(file, kSmallBound);
    EXPECT_EQ(id_list(history.items()), "[s0][L0][s1][L1][s2][L2][s3]");
    EXPECT_EQ(read_file(file), written) << "the file is left as it is until the next change";

    // An entry above the whole bound, kept from before there was one, stays while it is the newest.
    const std::string huge(kSmallBound + 1, 'h');
    // huge is rendered first and so is the newest. The file is past the bound with huge alone, so
    // older is dropped while huge stays.
    write_text_file(file, render_record_file(std::vector{item(huge, "huge"), item("older", "older")}));
    EXPECT_EQ(id_list(ClipboardHistory(file, kSmallBound).items()), "[huge]");
}

// record creates the missing parent folders before it writes, and a new history over the same path
// reads the entry back.
TEST(ClipboardHistoryFile, RecordingCreatesTheDataFolder) {
    TempDir dir;
    const auto file = dir.path() / "new" / "app.kelvane.zoralt" / "zor_clipboard.json";
    ClipboardHistory history(file);
    ASSERT_TRUE(history.record(item("first copy")).ok());
    EXPECT_EQ(ClipboardHistory(file).items().size(), 1u);
}

// search trims the query and ignores case, matching both content and item type. "CODE" finds the
// Code-typed "const x = 1" and the word "barcode", and a blank query returns every entry, newest
// first. "İSTANBUL" finds "İstanbul" because both sides go through the same lower-casing.
TEST(ClipboardHistoryFile, SearchesContentAndTypeAndRemoves) {
    TempDir dir;
    ClipboardHistory history(dir.path() / "zor_clipboard.json");
    ASSERT_TRUE(history.record(item("const x = 1", "c")).ok());
    ASSERT_TRUE(history.record(item("my barcode", "b")).ok());
    ASSERT_TRUE(history.record(item("İstanbul trip", "i")).ok());
    ASSERT_TRUE(history.record(item("plain", "p")).ok());
    const auto ids = [](const std::vector<ClipboardItem>& items) {
        std::string out;
        for (const auto& i : items) out += i.id;
        return out;
    };
    EXPECT_EQ(ids(history.search("  CODE  ")), "bc");
    EXPECT_EQ(ids(history.search(" ")), "pibc");
    EXPECT_EQ(ids(history.search("İSTANBUL")), "i");

    // Removing an id that is already gone still succeeds.
    ASSERT_TRUE(history.remove("b").ok());
    ASSERT_TRUE(history.remove("b").ok());
    EXPECT_EQ(ids(history.items()), "pic");
    // clear writes an empty array rather than deleting the file.
    ASSERT_TRUE(history.clear().ok());
    EXPECT_EQ(read_file(dir.path() / "zor_clipboard.json"), "[]");
}

// Until something changes, the store serves two built-in snippets, stamped by the given clock and
// id source, and writes no file. The first change writes the whole list.
TEST(SnippetFile, DefaultsUntilTheFirstChange) {
    TempDir dir;
    const auto file = dir.path() / "zor_snippets.json";
    int ids = 0;
    SnippetStore store(
        file, [] { return 42; }, [&] { return "id" + std::to_string(++ids); });
    const auto defaults = store.items();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].trigger, "!email");
    EXPECT_EQ(defaults[0].title, "My Email");
    EXPECT_EQ(defaults[0].content.size(), 16u);
    EXPECT_EQ(defaults[1].trigger, "!zoom");
    EXPECT_EQ(defaults[1].title, "Zoom Meeting Link");
    EXPECT_EQ(defaults[1].content.size(), 28u);
    EXPECT_EQ(defaults[1].created_at, 42);
    EXPECT_FALSE(std::filesystem::exists(file));

    // Removing a default writes the one that remains, and a new store then loads it instead of
    // making the defaults again.
    ASSERT_TRUE(store.remove(defaults[0].id).ok());
    EXPECT_EQ(read_file(file), render_record_file(std::vector<SnippetItem>{defaults[1]}));
    SnippetStore reloaded(
        file, [] { return 0; }, [] { return "x"; });
    EXPECT_EQ(reloaded.items(), std::vector<SnippetItem>{defaults[1]});

    // An empty array on disk is a real empty list and does not bring the defaults back.
    write_text_file(file, "[]");
    EXPECT_TRUE(SnippetStore(
                    file, [] { return 0; }, [] { return "x"; })
                    .items()
                    .empty());
}

// An empty id takes the next id from the source, "id3", since the defaults used id1 and id2. A
// zero created_at is stamped by the clock (7), while 99 is kept. A snippet that replaces an
// existing one is listed first.
TEST(SnippetFile, SavingReplacesBySameIdOrTrigger) {
    TempDir dir;
    int ids = 0;
    SnippetStore store(
        dir.path() / "zor_snippets.json", [] { return 7; }, [&] { return "id" + std::to_string(++ids); });
    const auto email = store.items()[0];
    ASSERT_TRUE(store.save({"", "!zoom", "New meeting", "https://meet", 0}).ok());  // takes over the trigger
    auto items = store.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (SnippetItem{"id3", "!zoom", "New meeting", "https://meet", 7}));
    ASSERT_TRUE(store.save({email.id, "!EMAIL", "Edited", "me@example.com", 99}).ok());  // case matters for triggers
    items = store.items();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (SnippetItem{email.id, "!EMAIL", "Edited", "me@example.com", 99}));
}

// Every test drives the same fake clipboard, whose counters (text_reads, failing_reads, changes)
// show how often and how the monitor reads.
class MonitorTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
};

// A cycle returns true only when it records something. It starts from the newest stored content
// and reads only after the fake reports a change. It skips blank text and the text it placed
// itself, yet records a text already in the history again when it differs from the newest entry.
TEST_F(MonitorTest, RecordsNewTextsOnceAndSkipsWhatItPlacedItself) {
    write_text_file(dir.path() / "zor_clipboard.json", render_record_file(std::vector{item("newest")}));
    ClipboardService service(dir.path(), clipboard);
    auto state = service.monitor_state();

    clipboard->copy("newest");  // equal to the newest stored entry: not recorded again
    EXPECT_FALSE(run_monitor_cycle(state));
    clipboard->copy("A");
    EXPECT_TRUE(run_monitor_cycle(state));
    EXPECT_FALSE(run_monitor_cycle(state));  // unchanged: not even read
    EXPECT_EQ(clipboard->text_reads, 2);
    clipboard->copy("B");
    EXPECT_TRUE(run_monitor_cycle(state));
    clipboard->copy("A");
    EXPECT_TRUE(run_monitor_cycle(state));
    clipboard->copy(" \t\n ");
    EXPECT_FALSE(run_monitor_cycle(state));

    // The text the service placed itself is skipped, while a copy differing by one trailing space
    // counts as new.
    ASSERT_TRUE(service.copy_to_clipboard("from the page").ok());
    EXPECT_FALSE(run_monitor_cycle(state));
    clipboard->copy("from the page ");
    EXPECT_TRUE(run_monitor_cycle(state));

    std::string order;
    // The second "A" replaced the first, so each content appears once, newest first.
    for (const auto& entry : service.history().items()) order += "[" + entry.content + "]";
    EXPECT_EQ(order, "[from the page ][A][B][newest]");
}

// A failed read is retried on the following cycles, up to kClipboardReadAttempts reads for each
// change.
TEST_F(MonitorTest, AFailedReadIsTriedAgainAtTheNextCyclesABoundedNumberOfTimes) {
    ClipboardService service(dir.path(), clipboard);
    auto state = service.monitor_state();
    const auto cycles_until_recorded = [&](int most) {
        for (int cycle = 1; cycle <= most; ++cycle)
            if (run_monitor_cycle(state)) return cycle;
        return 0;
    };

    // An owner that is slow for its first reads: the copy arrives with the last attempt.
    clipboard->copy("from a slow owner");
    // One failure fewer than the attempts lets the last allowed read succeed, so recording happens
    // on cycle number kClipboardReadAttempts.
    clipboard->failing_reads = kClipboardReadAttempts - 1;
    EXPECT_EQ(cycles_until_recorded(10), kClipboardReadAttempts);
    EXPECT_EQ(service.history().newest_content(), "from a slow owner");

    // A hung owner is read that many times, then left alone until the clipboard changes.
    clipboard->copy("from a hung owner");
    clipboard->failing_reads = 1000;
    clipboard->text_reads = 0;
    // Over three times the attempts, exactly kClipboardReadAttempts reads happen; after that the
    // monitor waits for a new change.
    EXPECT_EQ(cycles_until_recorded(3 * kClipboardReadAttempts), 0);
    EXPECT_EQ(clipboard->text_reads, kClipboardReadAttempts);

    // A copy made while the last one was still being tried has all its attempts.
    clipboard->failing_reads = kClipboardReadAttempts - 1;
    clipboard->copy("first");
    // "first" fails once and is still being retried when "second" arrives. The new change resets
    // the count, so "second" gets its full set of attempts.
    EXPECT_FALSE(run_monitor_cycle(state));
    clipboard->copy("second");
    clipboard->failing_reads = kClipboardReadAttempts - 1;
    EXPECT_EQ(cycles_until_recorded(10), kClipboardReadAttempts);
    EXPECT_EQ(service.history().newest_content(), "second");
}

// A text over kMaxTextBytes is read once, not recorded, and not read again on later cycles; a text
// of exactly kMaxTextBytes is accepted.
TEST_F(MonitorTest, TextsAboveTheSizeLimitAreNotRecordedNorReadAgain) {
    ClipboardService service(dir.path(), clipboard);
    auto state = service.monitor_state();
    clipboard->copy(std::string(ClipboardHistory::kMaxTextBytes + 1, 'x'));
    EXPECT_FALSE(run_monitor_cycle(state));
    EXPECT_FALSE(run_monitor_cycle(state));
    EXPECT_EQ(clipboard->text_reads, 1);
    EXPECT_TRUE(service.history().items().empty());

    clipboard->copy(std::string(ClipboardHistory::kMaxTextBytes, 'y'));
    EXPECT_TRUE(run_monitor_cycle(state));
}

// With changes set to nullopt the fake offers no change detection, so every cycle reads and
// compares with the last text seen, and the same text is recorded only once.
TEST_F(MonitorTest, WithoutChangeDetectionEveryCycleReadsAndCompares) {
    clipboard->changes = std::nullopt;
    ClipboardService service(dir.path(), clipboard);
    auto state = service.monitor_state();
    clipboard->copy("same");
    EXPECT_TRUE(run_monitor_cycle(state));
    EXPECT_FALSE(run_monitor_cycle(state));
    EXPECT_EQ(clipboard->text_reads, 2);
}

// With a null clipboard, copy_to_clipboard returns kClipboardUnsupported, but last_seen already
// holds the text, so the marking happens before the clipboard is tried.
TEST_F(MonitorTest, CopyingWithoutAClipboardFailsAfterMarkingTheText) {
    ClipboardService service(dir.path(), nullptr);
    const auto result = service.copy_to_clipboard("x");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kClipboardUnsupported);
    EXPECT_EQ(service.last_seen().get(), "x");
}

}  // namespace
}  // namespace zoralt
