// The process list's records, filter and order, and the name rule of "kill by name".
#include "services/process_rules.h"
#include "platform/windows/windows_process_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zoralt {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Bytes in one mebibyte, the unit that memory_mb and the "MB" texts use.
constexpr std::uint64_t kMiB = 1024 * 1024;

// Gives the records' names in order, so that a list can be compared by name alone.
std::vector<std::string> names_of(const std::vector<ProcessInfo>& records) {
    std::vector<std::string> names;
    for (const auto& record : records) names.push_back(record.name);
    return names;
}

// Below 1 GiB a text has one decimal in MB, from 1 GiB on two decimals in GB, and an exact half
// goes to the even digit: 0.25 gives 0.2, 0.75 gives 0.8, 1.125 gives 1.12 and 1.375 gives 1.38.
TEST(ProcessRules, MemoryTextsRoundTheExactValueTiesToEven) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 MB"},
        {500 * 1024, "0.5 MB"},  // no KB form
        {kMiB / 4, "0.2 MB"},    // 0.25 exactly: the tie goes to the even digit
        {3 * kMiB / 4, "0.8 MB"},
        {1'073'741'823, "1024.0 MB"},  // a byte short of 1 GB rounds up but stays in MB
        {1'073'741'824, "1.00 GB"},
        {1'073'741'824 + 1'073'741'824 / 8, "1.12 GB"},  // 1.125 GB exactly
        {1'073'741'824 + 3 * 1'073'741'824ull / 8, "1.38 GB"},
        {40 * 1'073'741'824ull, "40.00 GB"},
    };
    for (const auto& c : cases) {
        const auto info = process_info(ProcessEntry{7, "x", c.bytes, false});
        EXPECT_EQ(info.memory_str, c.text) << c.bytes;
        // memory_mb is the plain quotient, never rounded like the text.
        EXPECT_EQ(info.memory_mb, static_cast<double>(c.bytes) / static_cast<double>(kMiB)) << c.bytes;
    }
}

TEST(ProcessRules, RecordsAreJsonObjectsInFieldOrderWithUnroundedMemory) {
    // One byte over 1 GiB is 1024 plus 1/1048576 MiB, which keeps its full digits in memory_mb
    // while the text rounds to "1.00 GB"; the name byte that is not valid UTF-8 is replaced in the
    // output.
    EXPECT_EQ(to_compact_json(to_json(process_info(ProcessEntry{42, "app\xFF", 1'073'741'824 + 1, false}))),
              "{\"pid\":42,\"name\":\"app\xEF\xBF\xBD\",\"memory_mb\":1024.0000009536743,\"memory_str\":\"1.00 GB\"}");
}

TEST(ProcessRules, ListIsTheLargestTwentyOfTheVisibleProcessesInStableOrder) {
    // Entries with no name or marked system are left out however large, which leaves 3 named
    // entries plus the 30 small ones for the top twenty.
    std::vector<ProcessEntry> snapshot{
        {1, "", 900 * kMiB, false},         // a process whose name could not be read
        {2, "kthreadd", 800 * kMiB, true},  // the system's own
        {3, "first-tie", 5 * kMiB, false}, {4, "second-tie", 5 * kMiB, false}, {5, "big", 50 * kMiB, false},
    };
    // With three larger entries ahead, the twenty slots hold small pids 100 to 116, so records[19]
    // is pid 116.
    for (std::uint32_t pid = 100; pid < 130; ++pid) snapshot.push_back({pid, "small", kMiB, false});

    const auto records = select_processes(snapshot, std::nullopt);
    ASSERT_EQ(records.size(), 20u);
    EXPECT_EQ(records[0].name, "big");
    EXPECT_EQ(records[1].name, "first-tie");
    EXPECT_EQ(records[2].name, "second-tie");
    EXPECT_EQ(records[3].pid, 100u);  // the small ones keep the snapshot's order too
    EXPECT_EQ(records[19].pid, 116u);
    // A query of only blanks is trimmed to nothing and acts like no query.
    EXPECT_EQ(select_processes(snapshot, std::string("   ")), records);
}

TEST(ProcessRules, QueryIsTrimmedAndMatchesNamesInAnyLetterCase) {
    const std::vector<ProcessEntry> snapshot{
        {1, "chrome", kMiB, false},          {2, "Google Chrome Helper", 3 * kMiB, false},
        {3, "firefox-esr", 2 * kMiB, false}, {4, "ÉDITEUR", kMiB, false},
        {5, "chrome-sandbox", kMiB, true},
    };
    // Both matches contain "chrome" in some case and come largest first; "chrome-sandbox" matches
    // too but is a system entry, so it is dropped.
    EXPECT_THAT(names_of(select_processes(snapshot, std::string("  CHROME \t"))),
                ElementsAre("Google Chrome Helper", "chrome"));
    // The case-insensitive match reaches letters beyond ASCII.
    EXPECT_THAT(names_of(select_processes(snapshot, std::string("éditeur"))), ElementsAre("ÉDITEUR"));
    EXPECT_THAT(select_processes(snapshot, std::string("safari")), IsEmpty());
}

// The whole name is compared after ".exe" endings are removed and case and blanks are ignored, so
// a name that only begins the same, as "notepad" for "notepad++.exe", is another process.
TEST(ProcessRules, KillByNameReachesNamesWithAndWithoutExe) {
    const struct {
        const char* lower_name;
        const char* name;
        bool same;
    } cases[] = {
        {"chrome.exe", "Chrome", true},
        {"chrome.exe", "chrome.exe", true},
        {"chrome", "CHROME.EXE", true},  // a Linux process reached by a Windows habit
        {"notepad.exe", "  notepad  ", true},
        {"notepad++.exe", "notepad", false},
        {"chromium", "chrome", false},
        {"foo.exe.exe", "foo", true},  // every ".exe" goes, not only the last
        {"python3", "python3", true},
        {"python3", "python", false},
        {"foo.ex", "foo", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_same_process(c.lower_name, process_name_key(c.name)), c.same)
            << c.lower_name << " / " << c.name;
    }
}

// /F forces the end, a pid keeps its full 32-bit value, and an image name is the trimmed
// lower-case key with ".exe" put back once.
TEST(ProcessRules, TaskKillCommandLines) {
    EXPECT_EQ(taskkill_by_pid(4294967295u), (ProgramCall{"taskkill", {"/F", "/PID", "4294967295"}}));
    EXPECT_EQ(taskkill_by_image(process_name_key("notepad")), (ProgramCall{"taskkill", {"/F", "/IM", "notepad.exe"}}));
    EXPECT_EQ(taskkill_by_image(process_name_key(" Foo.EXE ")), (ProgramCall{"taskkill", {"/F", "/IM", "foo.exe"}}));
}

// Only the exact, case-sensitive names count as the system's own.
TEST(ProcessRules, WindowsSystemEntriesAreNamedExactly) {
    EXPECT_TRUE(is_windows_system_process_name("System"));
    EXPECT_TRUE(is_windows_system_process_name("System Idle Process"));
    EXPECT_FALSE(is_windows_system_process_name("system"));
    EXPECT_FALSE(is_windows_system_process_name("SystemSettings.exe"));
}

}  // namespace
}  // namespace zoralt
