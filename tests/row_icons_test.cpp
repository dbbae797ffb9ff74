// The result rows' theme images, against a small icon theme of the test's own: found by a desktop
// entry's Icon and by a file's or folder's content type, and never anything but a theme image,
// whatever path the page names.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <string>

#include "hosts/gtk/row_icons.h"
#include "model/image.h"
#include "services/image_codecs.h"
#include "support/files.h"
#include "support/temp_home.h"

// GTK and GLib keep caches for the life of the process on purpose; the leak checker of the
// sanitizer build would report them at exit.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook and ignores leaks whose stacks pass through any of these
    // libraries; each pattern sits on its own line after a "leak:" prefix.
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n";
}

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;
using testing::write_text_file;
using Kind = RowIconRequest::Kind;

// The apps folder holds only 32-pixel images, while the scalable mimetypes folder covers sizes
// from 8 to 512, so its SVGs can be served at any size the test asks for.
constexpr const char* kThemeIndex = R"([Icon Theme]
Name=Zoralt Test
Directories=32x32/apps,scalable/mimetypes

[32x32/apps]
Size=32
Type=Fixed

[scalable/mimetypes]
Size=32
MinSize=8
MaxSize=512
Type=Scalable
)";

// A 32 by 32 square filled with `colour`; the different colours keep the generic image and the
// folder image apart, and the grey image's length is checked at the end.
std::string svg(const char* colour) {
    return std::string(
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32"><rect width="32" height="32" fill=")") +
           colour + R"("/></svg>)";
}

// A 32 by 32 picture of four bytes per pixel, every byte 200; `value()` throws if encoding fails,
// which ends the test at SetUp.
std::string png() {
    Image image{32, 32, 4, 8, std::vector<std::uint8_t>(32 * 32 * 4, 200)};
    return encode_png(image).value();
}

class RowIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_text_file(theme() / "index.theme", kThemeIndex);
        write_text_file(theme() / "32x32/apps/zoralt-calc.png", png());
        write_text_file(theme() / "scalable/mimetypes/application-x-generic.svg", svg("grey"));
        write_text_file(theme() / "scalable/mimetypes/inode-directory.svg", svg("orange"));
        // A picture of the user's own, outside every theme folder, and a link to it inside one.
        write_text_file(m_home.home() / "Pictures/private.png", png() + "private");
        fs::create_symlink(m_home.home() / "Pictures/private.png", theme() / "32x32/apps/zoralt-linked.png");

        // A theme object of the test's own, searching only the test's icons folder, so the results
        // come from the files written above and not from the user's installed themes.
        m_theme = gtk_icon_theme_new();
        const std::string folder = icons().string();
        const gchar* search_path[] = {folder.c_str()};
        gtk_icon_theme_set_search_path(m_theme, search_path, 1);
        // The name matches the folder "zoralt-test" under the search path, which holds
        // index.theme.
        gtk_icon_theme_set_custom_theme(m_theme, "zoralt-test");
    }
    // Releases the reference taken by gtk_icon_theme_new in SetUp.
    void TearDown() override { g_object_unref(m_theme); }

    fs::path icons() const { return m_home.data_home() / "icons"; }
    fs::path theme() const { return icons() / "zoralt-test"; }

    /// A desktop entry of an installed program whose Icon line is `icon`.
    std::string entry(const std::string& name, const std::string& icon) {
        // Written to the data home's applications folder, and the full path returned is what the
        // tests pass to the finder.
        const fs::path path = m_home.data_home() / "applications" / (name + ".desktop");
        write_text_file(path,
                        "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\nIcon=" + icon + "\n");
        return path.string();
    }

    TempHome m_home;
    GtkIconTheme* m_theme = nullptr;
};

TEST_F(RowIconsTest, FindsTheThemeImageForAnEntryAFileAndAFolder) {
    struct Case {
        const char* what;
        Kind kind;
        std::string path;
        const char* image;  // below the theme folder
        const char* content_type;
    };
    const Case cases[] = {
        {"an entry's icon name", Kind::Application, entry("calc", "zoralt-calc"), "32x32/apps/zoralt-calc.png",
         "image/png"},
        {"an entry's icon name with an extension", Kind::Application, entry("calc-png", "zoralt-calc.png"),
         "32x32/apps/zoralt-calc.png", "image/png"},
        {"an entry's icon as a path inside the theme", Kind::Application,
         entry("calc-path", (theme() / "32x32/apps/zoralt-calc.png").string()), "32x32/apps/zoralt-calc.png",
         "image/png"},
        {"a file whose name says nothing", Kind::File, "/home/u/data.zoralt-unknown",
         "scalable/mimetypes/application-x-generic.svg", "image/svg+xml"},
        {"a folder", Kind::Folder, "/home/u/Projects", "scalable/mimetypes/inode-directory.svg", "image/svg+xml"},
    };
    RowIcons icons(m_theme, 28);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto icon = icons.find({c.kind, c.path}, 1);
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->content_type, c.content_type);
        gsize size = 0;
        // The served bytes are compared with the file on disk, so the image must be passed on as
        // stored, not decoded and re-encoded.
        const auto* data = static_cast<const char*>(g_bytes_get_data(icon->bytes.get(), &size));
        const std::string served(data, size);
        EXPECT_EQ(served, read_file(theme() / c.image).value());
    }
}

TEST_F(RowIconsTest, ServesNothingButAThemeImageWhateverThePathNames) {
    // This entry lies outside the applications folder and has no Exec line.
    write_text_file(m_home.home() / "notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\n");
    struct Case {
        const char* what;
        Kind kind;
        std::string path;
    };
    const Case cases[] = {
        {"an entry naming a system file", Kind::Application, entry("passwd", "/etc/passwd")},
        {"an entry naming a picture outside the theme", Kind::Application,
         entry("picture", (m_home.home() / "Pictures/private.png").string())},
        {"an entry naming a link in the theme to a picture outside", Kind::Application,
         entry("linked", "zoralt-linked")},
        {"an entry naming a path that climbs out of the theme", Kind::Application,
         entry("climb", (theme() / "../../../../Pictures/private.png").string())},
        {"an entry whose icon the theme lacks", Kind::Application, entry("missing", "zoralt-missing")},
        {"an entry without a program", Kind::Application, (m_home.home() / "notes.desktop").string()},
        {"a system file as an entry", Kind::Application, "/etc/passwd"},
        {"a picture as an entry", Kind::Application, (m_home.home() / "Pictures/private.png").string()},
        {"a missing entry", Kind::Application, "/nowhere/zoralt.desktop"},
    };
    RowIcons icons(m_theme, 28);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(icons.find({c.kind, c.path}, 1).has_value());
    }
    // A file's row gets its content type's image, never the file itself.
    const auto passwd = icons.find({Kind::File, "/etc/passwd"}, 2);
    ASSERT_TRUE(passwd.has_value());
    EXPECT_EQ(g_bytes_get_size(passwd->bytes.get()), svg("grey").size());
}

TEST(RowIconAddressTest, ReadsTheKindAndThePathOfTheIconHostOnly) {
    struct Case {
        const char* address;
        std::optional<Kind> kind;
        const char* path;
    };
    const Case cases[] = {
        {"zoralt://icon/application?path=%2Fusr%2Fshare%2Fapplications%2Fcalc.desktop", Kind::Application,
         "/usr/share/applications/calc.desktop"},
        {"zoralt://icon/file?path=%2Fhome%2Fu%2Fa%26b%23c%3Fd%3D%2520e%2Bf.txt", Kind::File,
         "/home/u/a&b#c?d=%20e+f.txt"},
        {"zoralt://icon/folder?path=%2Fhome%2Fu%2FMy%20Docs", Kind::Folder, "/home/u/My Docs"},
        {"zoralt://app/file?path=%2Fetc%2Fpasswd", std::nullopt, nullptr},
        {"zoralt://icon/contents?path=%2Fetc%2Fpasswd", std::nullopt, nullptr},
        {"zoralt://icon/file?path=etc%2Fpasswd", std::nullopt, nullptr},
        {"zoralt://icon/file?name=%2Fetc%2Fpasswd", std::nullopt, nullptr},
        {"zoralt://icon/file", std::nullopt, nullptr},
        {"zoralt://icon/file?path=%2Fetc%2Fpass%00wd", std::nullopt, nullptr},
    };
    // Each good address is percent-decoded exactly once ("%2520" becomes "%20", and "+" stays
    // "+"). A wrong host, an unknown kind, a relative path, another key, a missing query or an
    // encoded NUL byte all give no request.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto request = parse_row_icon_address(c.address);
        ASSERT_EQ(request.has_value(), c.kind.has_value());
        if (!request) continue;
        EXPECT_EQ(request->kind, *c.kind);
        EXPECT_EQ(request->path, c.path);
    }
}

}  // namespace
}  // namespace zoralt
