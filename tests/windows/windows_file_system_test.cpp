// The file system primitives on Windows with the real calls, under Wine: the walk's names and
// links, and replacing a data file that someone else holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/windows/win32_text.h"
#include "support/file_links.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Every step of a walk in order: "name" for a visit, "> name" for entering, "<" for leaving.
class RecordingVisitor : public FolderVisitor {
public:
    bool visit(std::string_view name) override {
        steps.emplace_back(name);
        return true;
    }
    void enter(std::string_view name) override { steps.push_back("> " + std::string(name)); }
    void leave() override { steps.emplace_back("<"); }
    std::vector<std::string> steps;
};

void touch(const fs::path& path) { std::ofstream(path) << "x"; }

TEST(Win32FileSystem, TheWalkGivesNamesAsUtf8AndEntersFoldersButNotLinks) {
    TempDir dir;
    const fs::path root = dir.path() / L"root";
    // Wine keeps names as UTF-8 on the Unix side and refuses an unpaired surrogate, which Windows
    // allows: its U+FFFD is from_wide's rule (utf16_test), which the walk applies to every name.
    fs::create_directories(root / L"folder");
    touch(root / L"folder" / L"inside.txt");
    touch(root / path_from_utf8("東京 \xF0\x9F\x9A\x80.txt"));
    fs::create_directories(dir.path() / L"elsewhere");
    touch(dir.path() / L"elsewhere" / L"behind the link.txt");
    testing::make_folder_link(dir.path() / L"elsewhere", root / L"link");

    RecordingVisitor visitor;
    walk_folder_tree(root, visitor);
    std::sort(visitor.steps.begin(), visitor.steps.end());
    EXPECT_EQ(visitor.steps,
              (std::vector<std::string>{"<", "> folder", "folder", "inside.txt", "link", "東京 \xF0\x9F\x9A\x80.txt"}));

    // A root that is itself a link is followed.
    RecordingVisitor through_link;
    walk_folder_tree(root / L"link", through_link);
    EXPECT_EQ(through_link.steps, std::vector<std::string>{"behind the link.txt"});
}

TEST(Win32FileSystem, AReplacementThatCannotLandLeavesTheOldFileWholeAndNoTemporary) {
    TempDir dir;
    const fs::path file = dir.path() / L"zor_config.json";
    ASSERT_TRUE(replace_file(file, "first").ok());
    ASSERT_TRUE(replace_file(file, "second, longer").ok());
    EXPECT_EQ(read_file(file), "second, longer");

    {
        // Another program has the file open and lets nobody delete or rename it.
        const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const auto result = replace_file(file, "third");
        CloseHandle(held);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), win32_error_text(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(read_file(file), "second, longer");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);

    // What a replacement killed before its rename leaves is cleared at the next start.
    touch(temporary_path_for(file));
    touch(dir.path() / L"notes.txt");
    remove_leftover_temporaries(dir.path(), {});
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{L"notes.txt", L"zor_config.json"}));
}

}  // namespace
}  // namespace zoralt
