// The GTK save dialog on a private X server, answered from the main loop as a user would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>

#include "hosts/gtk/gtk_save_dialog.h"
#include "support/temp_home.h"
#include "support/xvfb.h"

// GTK, fontconfig and GLib keep caches for the life of the process on purpose; the leak checker
// of the sanitizer build would report them at exit.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libfontconfig\nleak:libglib-2.0\nleak:libgobject-2.0\n"
           "leak:libpango\nleak:libcairo\nleak:libgio-2.0\nleak:libX11\nleak:libepoxy\n";
}

namespace zoralt {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

class GtkSaveDialogTest : public testing::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_display = std::make_unique<ScopedEnv>("DISPLAY", xvfb().display_name());
        // The dialog draws icons, which needs the system's MIME database and icon themes; the
        // test home's data folders have neither. Nothing is written there.
        m_system_data = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
        // The file chooser remembers its size and options in GSettings: keep them in memory.
        m_settings = std::make_unique<ScopedEnv>("GSETTINGS_BACKEND", "memory");
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "GTK cannot open " << xvfb().display_name();
    }

    // Runs `answer` on the file chooser once it is on screen, from inside the dialog's own loop.
    void when_shown(std::function<void(GtkFileChooser*, GtkDialog*)> answer) {
        m_answer = std::move(answer);
        g_timeout_add(20, &GtkSaveDialogTest::poll, this);
    }

    static gboolean poll(gpointer data) {
        auto* self = static_cast<GtkSaveDialogTest*>(data);
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* found = nullptr;
        for (GList* w = windows; w; w = w->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data)))
                found = GTK_WIDGET(w->data);
        g_list_free(windows);
        if (!found) return G_SOURCE_CONTINUE;
        self->m_answer(GTK_FILE_CHOOSER(found), GTK_DIALOG(found));
        return G_SOURCE_REMOVE;
    }

    TempDir m_dir;
    std::unique_ptr<ScopedEnv> m_display;
    std::unique_ptr<ScopedEnv> m_system_data;
    std::unique_ptr<ScopedEnv> m_settings;
    std::function<void(GtkFileChooser*, GtkDialog*)> m_answer;
    guint m_pressing = 0;
};

bool filter_lists(GtkFileFilter* filter, const char* name) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info);
}

TEST_F(GtkSaveDialogTest, OffersTheNameAndFiltersAndAnswersThePathAsChosen) {
    const std::vector<SaveFilter> filters{{"PNG Image (*.png)", {"png"}},
                                          {"JPEG Image (*.jpg, *.jpeg)", {"jpg", "jpeg"}}};
    std::string shown_name;
    std::vector<std::string> shown_filters;
    bool lists_upper_case = false;
    bool lists_other_type = true;
    when_shown([&](GtkFileChooser* chooser, GtkDialog* dialog) {
        char* name = gtk_file_chooser_get_current_name(chooser);
        shown_name = name ? name : "";
        g_free(name);
        GSList* list = gtk_file_chooser_list_filters(chooser);
        for (GSList* f = list; f; f = f->next)
            shown_filters.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
        g_slist_free(list);
        GtkFileFilter* selected = gtk_file_chooser_get_filter(chooser);
        lists_upper_case = selected && filter_lists(selected, "SHOT.PNG");
        lists_other_type = selected && filter_lists(selected, "shot.jpg");
        gtk_file_chooser_set_current_folder(chooser, m_dir.path().c_str());
        gtk_file_chooser_set_current_name(chooser, "chosen.gif");
        // The chooser ignores Save until it has loaded the new folder; press it until it listens.
        m_pressing = g_timeout_add(
            100,
            [](gpointer d) -> gboolean {
                gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
                return G_SOURCE_CONTINUE;
            },
            dialog);
    });
    const auto chosen = GtkSaveDialog().ask_save_path(filters, "image_20240131_235959.png");
    if (m_pressing) g_source_remove(m_pressing);
    EXPECT_EQ(chosen, m_dir.path() / "chosen.gif");  // no extension of the filter's added
    EXPECT_EQ(shown_name, "image_20240131_235959.png");
    EXPECT_EQ(shown_filters, (std::vector<std::string>{"PNG Image (*.png)", "JPEG Image (*.jpg, *.jpeg)"}));
    EXPECT_TRUE(lists_upper_case);
    EXPECT_FALSE(lists_other_type);
}

TEST_F(GtkSaveDialogTest, CancellingOrClosingAnswersNothing) {
    for (const int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_DELETE_EVENT}) {
        when_shown([&](GtkFileChooser*, GtkDialog* dialog) { gtk_dialog_response(dialog, response); });
        EXPECT_EQ(GtkSaveDialog().ask_save_path({{"PDF Document (*.pdf)", {"pdf"}}}, "document.pdf"), std::nullopt)
            << response;
    }
}

}  // namespace
}  // namespace zoralt
