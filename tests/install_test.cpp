// The release tree installed and packaged as a user installs it: `cmake --install` into a
// temporary root, and the Debian package that `cpack -G DEB` makes, unpacked and run.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/child_process.h"
#include "support/files.h"
#include "support/install_paths.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::TempHome;

// Runs a tool to its end with its standard error kept in the output, which failures print.
testing::ProgramRun run_tool(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
                             std::chrono::milliseconds timeout = 60s) {
    // Prepends sh -c 'exec "$@" 2>&1' sh. The trailing "sh" fills $0, so the real argv becomes
    // "$@". exec makes the tool's exit code the run's code, and 2>&1 merges standard error into
    // the captured output.
    argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" 2>&1", "sh"});
    return testing::run_program(argv, env, timeout);
}

// A missing or unreadable file reads as empty text, so the searches below fail as expectations
// instead of throwing.
std::string text_of(const std::filesystem::path& file) {
    auto text = read_file(file);
    return text ? *text : std::string();
}

// The value of a desktop-entry key, from its first line.
std::string entry_value(const std::string& entry, const std::string& key) {
    // std::regex's ECMAScript ^ matches only at the start of the string, so (^|\n) anchors the key
    // at any line start, and group 2 is the rest of that line. The key goes into the pattern
    // unescaped. An absent key gives an empty string.
    std::smatch found;
    if (!std::regex_search(entry, found, std::regex("(^|\n)" + key + "=([^\n]*)"))) return {};
    return found[2];
}

// Directories are left out and paths are relative to root, so the set compares directly with an
// expected list. Empty folders therefore never appear.
std::set<std::string> files_under(const std::filesystem::path& root) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(std::filesystem::relative(entry.path(), root).string());
    return files;
}

// Installs the build into a staging root, then checks the exact file list, runs the desktop-entry
// and AppStream validators, cross-checks the names they give, and compares each manual page with
// its program's --help.
TEST(Installation, PutsTheProgramsAndTheirDesktopFilesInTheGnuFolders) {
    TempHome home;
    TempDir root;
    // DESTDIR stages the /usr prefix under the temporary root, so files land in root/usr instead
    // of the real /usr.
    const auto installed = run_tool({ZORALT_CMAKE_COMMAND, "--install", ZORALT_BUILD_DIR, "--prefix", "/usr"},
                                    {{"DESTDIR", root.path().string()}});
    ASSERT_EQ(installed.code, 0) << installed.out;
    const auto usr = root.path() / "usr";
    // Exactly these: no test program, library or header rides along.
    EXPECT_EQ(files_under(usr), (std::set<std::string>{
                                    "bin/zoralt",
                                    "bin/zoralt-call",
                                    "share/applications/app.kelvane.zoralt.desktop",
                                    "share/doc/zoralt/changelog.gz",
                                    "share/doc/zoralt/copyright",
                                    "share/icons/hicolor/scalable/apps/app.kelvane.zoralt.svg",
                                    "share/man/man1/zoralt-call.1.gz",
                                    "share/man/man1/zoralt.1.gz",
                                    "share/metainfo/app.kelvane.zoralt.metainfo.xml",
                                }));

    const auto entry_file = usr / "share/applications/app.kelvane.zoralt.desktop";
    const auto validated_entry = run_tool({"desktop-file-validate", entry_file.string()});
    EXPECT_EQ(validated_entry.code, 0) << validated_entry.out;
    EXPECT_EQ(validated_entry.out, "");  // not even a hint
    const auto metainfo = usr / "share/metainfo/app.kelvane.zoralt.metainfo.xml";
    const auto validated_metainfo = run_tool({"appstreamcli", "validate", "--no-net", metainfo.string()});
    EXPECT_EQ(validated_metainfo.code, 0) << validated_metainfo.out;
    // The metainfo must carry a release entry for this build's version.
    EXPECT_NE(text_of(metainfo).find("<release version=\"" ZORALT_VERSION "\""), std::string::npos);

    // What the validators cannot know: the names the entry and the metainfo give are installed.
    const std::string entry = text_of(entry_file);
    // The Exec value is joined to bin as it stands, so it must be a bare program name with no
    // arguments or folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(usr / "bin" / entry_value(entry, "Exec"))) << entry;
    EXPECT_TRUE(std::filesystem::is_regular_file(usr / "share/icons/hicolor/scalable/apps" /
                                                 (entry_value(entry, "Icon") + ".svg")))
        << entry;
    // The launchable's desktop-id must equal the installed entry's file name.
    EXPECT_NE(text_of(metainfo).find("<launchable type=\"desktop-id\">" + entry_file.filename().string() + "<"),
              std::string::npos);

    // Each manual page names every option its program's --help lists.
    for (const std::string program : {"zoralt", "zoralt-call"}) {
        const auto help = testing::run_program({(usr / "bin" / program).string(), "--help"});
        ASSERT_EQ(help.code, 0) << program;
        const auto page = run_tool({"gzip", "-dc", (usr / "share/man/man1" / (program + ".1.gz")).string()});
        ASSERT_EQ(page.code, 0) << page.out;
        // "--[a-z]+" stops at a hyphen, so an option such as "--foo-bar" is checked only as
        // "--foo".
        const std::regex option("--[a-z]+");
        for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator();
             ++it) {
            // roff writes a hyphen as \-, so "--help" is searched for as "\-\-help".
            const std::string in_roff = std::regex_replace(it->str(), std::regex("-"), "\\-");
            EXPECT_NE(page.out.find(in_roff), std::string::npos) << program << ".1 lacks " << it->str();
        }
    }
}

// Builds the package into a temporary folder with cpack, checks its control fields, runs both
// programs from the unpacked tree, and lints it last.
TEST(DebianPackage, DependsOnItsLibrariesRunsUnpackedAndPassesLintian) {
    TempHome home;
    TempDir work;
    const auto packed = run_tool({ZORALT_CPACK_COMMAND, "-G", "DEB", "--config", ZORALT_BUILD_DIR "/CPackConfig.cmake",
                                  "-B", work.path().string()},
                                 {}, 120s);
    ASSERT_EQ(packed.code, 0) << packed.out;
    std::vector<std::filesystem::path> packages;
    for (const auto& entry : std::filesystem::directory_iterator(work.path()))
        if (entry.path().extension() == ".deb") packages.push_back(entry.path());
    // Exactly one .deb must come out; the cpack output is printed otherwise.
    ASSERT_EQ(packages.size(), 1u) << packed.out;
    const auto package = packages.front().string();
    // Debian names the file zoralt_<version>_ followed by the architecture.
    EXPECT_TRUE(packages.front().filename().string().starts_with("zoralt_" ZORALT_VERSION "_")) << package;

    const auto fields = run_tool({"dpkg-deb", "--field", package, "Package", "Version", "Section", "Depends"});
    ASSERT_EQ(fields.code, 0) << fields.out;
    EXPECT_NE(fields.out.find("Package: zoralt\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Version: " ZORALT_VERSION "\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Section: utils\n"), std::string::npos) << fields.out;
    // Read from the programs themselves: the web view the launcher links and the C library.
    EXPECT_TRUE(std::regex_search(fields.out, std::regex("Depends: .*libwebkit2gtk-4\\.1-0 \\(>= "))) << fields.out;
    EXPECT_TRUE(std::regex_search(fields.out, std::regex("Depends: .*libc6 \\(>= "))) << fields.out;

    const auto unpacked = work.path() / "root";
    const auto extracted = run_tool({"dpkg-deb", "-x", package, unpacked.string()});
    ASSERT_EQ(extracted.code, 0) << extracted.out;
    // Running from the unpacked tree shows the programs start outside the build folder.
    // zoralt-call prints its answer as JSON, hence the quotes around the version.
    const auto answer = testing::run_program({(unpacked / "usr/bin/zoralt-call").string(), "get_app_version"});
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.out, "\"" ZORALT_VERSION "\"\n");
    const auto version = testing::run_program({(unpacked / "usr/bin/zoralt").string(), "--version"});
    EXPECT_EQ(version.out, "zoralt " ZORALT_VERSION "\n");

    // The skip comes last, so every check above still runs where lintian is absent.
    if (!testing::program_installed("lintian")) GTEST_SKIP() << "lintian is not installed (scripts/setup.sh --test)";
    const auto checked = run_tool({"lintian", "--fail-on", "error", package}, {}, 120s);
    EXPECT_EQ(checked.code, 0) << checked.out;
    // Beyond the exit code, no output line may start with "E: ", lintian's error tag.
    EXPECT_FALSE(std::regex_search(checked.out, std::regex("(^|\n)E: "))) << checked.out;
}

}  // namespace
}  // namespace zoralt
