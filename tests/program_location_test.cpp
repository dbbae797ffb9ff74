#include "platform/linux/program_location.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_home.h"
#include "support/unprivileged.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using testing::ActAsNobody;
using testing::TempDir;
using testing::write_text_file;

// A program in a folder of the test's own; each case changes one thing above it or on it.
TEST(ProgramLocationTest, NamesThePlaceOtherUsersCouldReplace) {
    const TempDir root;
    const fs::path folder = root.path() / "bin";
    const fs::path program = folder / "zoralt";
    const auto is_root = ::geteuid() == 0;
    const struct {
        const char* name;
        fs::path changed;                      // what the case changes
        std::optional<fs::perms> permissions;  // its new permissions, if any
        std::optional<gid_t> group;            // its new group, if any
        std::optional<uid_t> owner;            // its new owner, if any (root only)
        const char* why;                       // what the answer says about `changed`; empty: not it
    } cases[] = {
        {"world-writable folder", folder, fs::perms::all, {}, {}, " can be written by other users"},
        {"sticky world-writable folder",
         folder,
         fs::perms::all | fs::perms::sticky_bit,
         {},
         {},
         " can be written by other users"},
        {"program writable by others",
         program,
         fs::perms::owner_all | fs::perms::others_write,
         {},
         {},
         " can be written by other users"},
        {"folder writable by another group",
         folder,
         fs::perms::owner_all | fs::perms::group_all,
         ActAsNobody::kNobody,
         {},
         " can be written by other users"},
        {"folder writable by the user's own group",
         folder,
         fs::perms::owner_all | fs::perms::group_all,
         ::getegid(),
         {},
         ""},
        {"folder of another user", folder, {}, {}, ActAsNobody::kNobody, " belongs to another user"},
        {"program of another user", program, {}, {}, ActAsNobody::kNobody, " belongs to another user"},
    };
    for (const auto& c : cases) {
        if (c.owner && !is_root) continue;  // only root can give a file away
        fs::remove_all(folder);
        write_text_file(program, "#!/bin/sh\n");
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        fs::permissions(program, fs::perms::owner_all);
        if (c.permissions) fs::permissions(c.changed, *c.permissions);
        if (c.group || c.owner) {
            ASSERT_EQ(::chown(c.changed.c_str(), c.owner.value_or(static_cast<uid_t>(-1)),
                              c.group.value_or(static_cast<gid_t>(-1))),
                      0)
                << c.name;
        }

        // The places above the temporary folder (/tmp) may refuse it too; what matters is
        // which place is named first.
        const auto answer = check_program_location(program);
        if (*c.why) {
            ASSERT_FALSE(answer.ok()) << c.name;
            EXPECT_EQ(answer.error(), c.changed.string() + c.why + ", who can replace " + program.string()) << c.name;
        } else if (!answer.ok()) {
            EXPECT_THAT(answer.error(), ::testing::Not(::testing::HasSubstr(c.changed.string() + " "))) << c.name;
        }
    }
}

TEST(ProgramLocationTest, TheSystemsOwnProgramsAndPathsThatCannotBeExamined) {
    // Through a link (/bin is one on merged systems) and resolved alike.
    EXPECT_TRUE(check_program_location("/bin/sh").ok());
    EXPECT_TRUE(check_program_location("/usr/bin/env").ok());

    EXPECT_EQ(check_program_location("bin/zoralt").error(), "bin/zoralt is not an absolute path");
    EXPECT_THAT(check_program_location("/nonexistent/zoralt").error(),
                ::testing::StartsWith("/nonexistent/zoralt: No such file"));
}

}  // namespace
}  // namespace zoralt
