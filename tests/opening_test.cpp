/*
 * Checks the Windows opening decisions without starting any program: which texts count as app ids,
 * what each path turns into when opened or shown in its folder, and which links are refused with
 * which message. Each test passes fixed inputs to one function and compares the result by value.
 * The expected values are ProgramStart or ShellOpen wrapped in OpenPlan, so each case also fixes
 * which branch the planner chose.
 */
#include "platform/windows/windows_opening.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/open_target.h"
#include "platform/opener.h"

namespace zoralt {
namespace {

// From the cases, a text counts as an app id when it begins with the lowercase "uwp:" prefix or
// contains a "!" anywhere, so a file name with "!" also matches. An uppercase prefix, a prefix
// later in the text, and the empty text do not match.
TEST(IsAppId, LooksAtTheTextAlone) {
    const struct {
        std::string text;
        bool expected;
    } cases[] = {
        {"uwp:Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", true},
        {"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", true},
        {"uwp:NoExclamationMark", true},
        {R"(C:\Users\me\Downloads\wow!.txt)", true},
        {"!", true},
        {R"(C:\Users\me\report.pdf)", false},
        {"Microsoft.WindowsCalculator_8wekyb3d8bbwe", false},
        {"UWP:Upper.Case.Prefix", false},
        {"x uwp:not at the start", false},
        {"", false},
    };
    // The text is streamed into the failure message, so a failing case names its input.
    for (const auto& c : cases) EXPECT_EQ(is_app_id(c.text), c.expected) << c.text;
}

// Builds the expected start of "explorer" with exactly one argument and the given error prefix, so
// that cases compare with the plan functions' result by value.
ProgramStart explorer(std::string argument, std::string error_prefix) {
    return ProgramStart{"explorer", {std::move(argument)}, std::move(error_prefix)};
}

TEST(WindowsOpenPathPlan, AppIdsStartTheAppsFolderEntryWithOrWithoutPrefix) {
    // Both spellings of one id give the same start: one "uwp:" is dropped, the rest is appended to
    // "shell:AppsFolder\", and kFailedToLaunchApp becomes the error prefix.
    const auto expected = explorer(R"(shell:AppsFolder\Contoso.Notes_8wekyb3d8bbwe!App)", kFailedToLaunchApp);
    EXPECT_EQ(windows_open_path_plan("uwp:Contoso.Notes_8wekyb3d8bbwe!App"), OpenPlan(expected));
    EXPECT_EQ(windows_open_path_plan("Contoso.Notes_8wekyb3d8bbwe!App"), OpenPlan(expected));

    EXPECT_EQ(windows_open_path_plan("uwp:Contoso.Notes"),
              OpenPlan(explorer(R"(shell:AppsFolder\Contoso.Notes)", kFailedToLaunchApp)));
    // Only one leading prefix is removed; the rest of the id is passed through untouched.
    EXPECT_EQ(windows_open_path_plan("uwp:uwp:X!Y"),
              OpenPlan(explorer(R"(shell:AppsFolder\uwp:X!Y)", kFailedToLaunchApp)));
    // A path containing "!" passes is_app_id, so it too goes to the apps folder, drive letter and
    // all; this case pins that outcome.
    EXPECT_EQ(windows_open_path_plan(R"(C:\Music\Hey!.mp3)"),
              OpenPlan(explorer(R"(shell:AppsFolder\C:\Music\Hey!.mp3)", kFailedToLaunchApp)));
}

TEST(WindowsOpenPathPlan, EverythingElseGoesToTheShellUnchanged) {
    // Texts that are not app ids, including an id-like name with no "!" and a relative path with
    // spaces, become a ShellOpen of the same text, unquoted and unchanged.
    for (const std::string path : {R"(C:\Users\me\report.pdf)", R"(C:\Users\me\Projects)",
                                   "Contoso.Notes_8wekyb3d8bbwe", R"(relative\name with spaces.txt)"})
        EXPECT_EQ(windows_open_path_plan(path), OpenPlan(ShellOpen{path})) << path;
}

// The kind is given by the caller, not worked out from the path. RegularFile gives "/select,"
// followed by the quoted path, so a comma or space in the name stays inside one argument. Other
// opens the path itself, even one that does not exist. AppId goes to the apps folder the way
// opening does. Only AppId carries an error prefix.
TEST(WindowsShowInFolderPlan, ChoosesByKind) {
    const struct {
        std::string path;
        RevealedKind kind;
        ProgramStart expected;
    } cases[] = {
        {R"(C:\Users\me\My Report, final.pdf)", RevealedKind::RegularFile,
         explorer(R"(/select,"C:\Users\me\My Report, final.pdf")", "")},
        {R"(C:\Users\me\Projects)", RevealedKind::Other, explorer(R"(C:\Users\me\Projects)", "")},
        {R"(C:\does\not\exist.txt)", RevealedKind::Other, explorer(R"(C:\does\not\exist.txt)", "")},
        {"uwp:Contoso.Notes_8wekyb3d8bbwe!App", RevealedKind::AppId,
         explorer(R"(shell:AppsFolder\Contoso.Notes_8wekyb3d8bbwe!App)", kFailedToLaunchApp)},
        {R"(C:\Music\Hey!.mp3)", RevealedKind::AppId,
         explorer(R"(shell:AppsFolder\C:\Music\Hey!.mp3)", kFailedToLaunchApp)},
    };
    for (const auto& c : cases) EXPECT_EQ(windows_show_in_folder_plan(c.path, c.kind), OpenPlan(c.expected)) << c.path;
}

// nullopt means the link may be opened; otherwise one of two messages is returned. The scheme is
// compared without regard to case. The cases show that a scheme must start with a letter: a
// leading space, dash or digit, no scheme at all, or an empty scheme is "not a link". Any other
// well-formed scheme, even one containing "+", is refused as another scheme.
TEST(LinkRefusal, OnlyWebAndMailLinksAreOpened) {
    const std::string not_a_link = "the text is not a link (it has no scheme such as \"https:\")";
    const std::string other_scheme = "only web and mail links (http, https, mailto) are opened";
    const struct {
        std::string url;
        std::optional<std::string> refusal;
    } cases[] = {
        {"https://example.org/search?q=a&b=c", std::nullopt},
        {"HTTP://EXAMPLE.ORG", std::nullopt},
        {"mailto:someone@example.org", std::nullopt},
        {"MailTo:someone@example.org", std::nullopt},
        {"file:///home/me/run.sh", other_scheme},
        {"FILE:///etc/passwd", other_scheme},
        {"javascript:alert(1)", other_scheme},
        {"data:text/html,<script>alert(1)</script>", other_scheme},
        {"ftp://example.org/file", other_scheme},
        {"https+x://example.org", other_scheme},
        {"smb://server/share", other_scheme},
        {" https://example.org", not_a_link},  // what follows the space would be taken for a file
        {"-https://example.org", not_a_link},
        {"1https://example.org", not_a_link},
        {"www.example.org", not_a_link},
        {"://example.org", not_a_link},
        {"", not_a_link},
    };
    for (const auto& c : cases) EXPECT_EQ(link_refusal(c.url), c.refusal) << c.url;
}

}  // namespace
}  // namespace zoralt
