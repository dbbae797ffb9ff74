#include "hosts/gtk/gtk_spotlight_window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#undef Status

#include "model/package_info.h"

namespace zoralt {
namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 450;
// Long enough for the focus-in/out/in burst that mapping under the pointer causes.
constexpr guint kBlurSettleMs = 50;
// How long a desktop may take to grant a focus request before the request counts as refused;
// XWayland under a compositor takes a few frames.
constexpr guint kFocusGrantMs = 400;

// Whether `window` is `ancestor` or lies inside it.
bool is_inside(Display* display, Window window, Window ancestor) {
    for (int depth = 0; window != None && depth < 64; ++depth) {
        if (window == ancestor) return true;
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        if (window == root) return false;
        window = parent;
    }
    return false;
}

}  // namespace

struct GtkSpotlightWindow::State {
    GtkWidget* window = nullptr;
    std::function<void()> focus_lost;
    std::function<void()> focus_gained;
    std::function<void()> closed;
    guint settle_source = 0;
    std::function<void()> focus_refused;
    std::function<void(bool)> focus_answered;
    guint grant_source = 0;
    int xi_opcode = -1;
    // On a Wayland display the window is a layer of the compositor where it offers layers: above
    // every window, fullscreen ones included, with the keyboard handed over when asked for.
    bool x11 = false;
    bool layered = false;

    std::optional<bool> focus_inside() const {
        if (x11) return x_focus_inside();
        return gtk_window_has_toplevel_focus(GTK_WINDOW(window)) != FALSE;
    }

    std::optional<bool> x_focus_inside() const {
        GdkWindow* gdk_window = gtk_widget_get_window(window);
        if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) return std::nullopt;
        Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
        Window focused = None;
        int revert = 0;
        XGetInputFocus(display, &focused, &revert);
        if (focused == None || focused == PointerRoot) return false;
        return is_inside(display, focused, GDK_WINDOW_XID(gdk_window));
    }

    static gboolean settle(gpointer data) {
        auto* state = static_cast<State*>(data);
        state->settle_source = 0;
        // A compositor may hand the keyboard straight back to a layer after a click on another
        // window; the click is what counts.
        const bool lost = state->layered || state->focus_inside() == false;
        if (gtk_widget_get_visible(state->window) && lost && state->focus_lost) state->focus_lost();
        return G_SOURCE_REMOVE;
    }

    static gboolean check_focus_granted(gpointer data) {
        auto* state = static_cast<State*>(data);
        state->grant_source = 0;
        auto refused = std::move(state->focus_refused);
        const bool granted = state->focus_inside() != false;
        if (state->focus_answered) state->focus_answered(granted);
        if (!granted && refused) refused();
        return G_SOURCE_REMOVE;
    }

    // A loss of the focus is looked at once the burst that mapping can cause has settled. A hidden
    // window loses nothing: the hiding takes the focus with it.
    void start_settling() {
        if (gtk_widget_get_visible(window) && settle_source == 0)
            settle_source = g_timeout_add(kBlurSettleMs, &State::settle, this);
    }
    void stop_settling() {
        if (settle_source) g_source_remove(settle_source);
        settle_source = 0;
    }

    void stop_waiting_for_focus() {
        if (grant_source) g_source_remove(grant_source);
        grant_source = 0;
        focus_refused = nullptr;
    }

    // A layer asks for the keyboard by taking it exclusively, and gives that up once it has it,
    // so that a click on another window can take the keyboard again.
    void ask_for_keyboard() const {
        if (focus_inside() == true) return;
        gtk_layer_set_keyboard_mode(GTK_WINDOW(window), GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
    }
    void share_keyboard() const {
        if (gtk_layer_get_keyboard_mode(GTK_WINDOW(window)) != GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND)
            gtk_layer_set_keyboard_mode(GTK_WINDOW(window), GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
    }

    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->layered) state->share_keyboard();
        if (state->focus_gained) state->focus_gained();
        return FALSE;
    }
    // The loss, on a Wayland display: the compositor's keyboard leaving the window.
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->start_settling();
        return FALSE;
    }

    // GDK's focus events do not say why the focus moved; the X event does. GDK takes focus
    // changes as XInput2 events (as core events only when XInput2 is off), and hands them to
    // filters for every window, not to the window's own.
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* state = static_cast<State*>(data);
        const auto* event = static_cast<XEvent*>(native);
        Display* display = event->xany.display;
        Window window = None;
        int mode = 0;
        int detail = 0;
        if (event->type == FocusOut) {
            window = event->xfocus.window;
            mode = event->xfocus.mode;
            detail = event->xfocus.detail;
        } else if (event->type == GenericEvent && event->xcookie.extension == state->xi_opcode &&
                   event->xcookie.evtype == XI_FocusOut && event->xcookie.data) {
            const auto* change = static_cast<const XIFocusOutEvent*>(event->xcookie.data);
            window = change->event;
            mode = change->mode;
            detail = change->detail;
        } else {
            return GDK_FILTER_CONTINUE;
        }
        // A keyboard grab (the shortcut's) moves the focus nowhere; the focus moving between our
        // own windows, or following the pointer, is not a loss either.
        if (mode == XINotifyGrab || mode == XINotifyUngrab || mode == XINotifyPassiveGrab ||
            mode == XINotifyPassiveUngrab)
            return GDK_FILTER_CONTINUE;
        if (detail == XINotifyInferior || detail == XINotifyPointer) return GDK_FILTER_CONTINUE;
        GdkWindow* gdk_window = gtk_widget_get_window(state->window);
        if (!gdk_window || !is_inside(display, window, GDK_WINDOW_XID(gdk_window))) return GDK_FILTER_CONTINUE;
        state->start_settling();
        return GDK_FILTER_CONTINUE;
    }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->closed) state->closed();
        return TRUE;
    }

    // The page paints the panel; everything it leaves out shows the desktop.
    static gboolean on_draw(GtkWidget*, cairo_t* cairo, gpointer) {
        cairo_save(cairo);
        cairo_set_source_rgba(cairo, 0, 0, 0, 0);
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cairo);
        cairo_restore(cairo);
        return FALSE;
    }
};

GtkSpotlightWindow::GtkSpotlightWindow() : m_state(std::make_unique<State>()) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_state->window = window;
    const std::string title(kPackage.product_name);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    gtk_widget_set_size_request(window, kWidth, kHeight);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    gtk_widget_set_app_paintable(window, TRUE);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
        gtk_widget_set_visual(window, rgba);

    g_signal_connect(window, "delete-event", G_CALLBACK(&State::on_delete), m_state.get());
    g_signal_connect(window, "draw", G_CALLBACK(&State::on_draw), nullptr);

    m_state->x11 = GDK_IS_X11_DISPLAY(gtk_widget_get_display(window));
    if (!m_state->x11) {
        if (gtk_layer_is_supported()) {
            // Anchored to no edge, the compositor centres it on the output that has the focus.
            gtk_layer_init_for_window(GTK_WINDOW(window));
            gtk_layer_set_layer(GTK_WINDOW(window), GTK_LAYER_SHELL_LAYER_OVERLAY);
            gtk_layer_set_namespace(GTK_WINDOW(window), "zoralt");
            gtk_layer_set_keyboard_mode(GTK_WINDOW(window), GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
            m_state->layered = true;
        }
        g_signal_connect(window, "focus-out-event", G_CALLBACK(&State::on_focus_out), m_state.get());
    }
    g_signal_connect(window, "focus-in-event", G_CALLBACK(&State::on_focus_in), m_state.get());

    // Realised now so that it can be centred before it is first shown, and so that its X
    // window exists for the focus filter.
    gtk_widget_realize(window);
    if (m_state->x11) {
        int first_event = 0;
        int first_error = 0;
        if (!XQueryExtension(GDK_WINDOW_XDISPLAY(gtk_widget_get_window(window)), "XInputExtension", &m_state->xi_opcode,
                             &first_event, &first_error))
            m_state->xi_opcode = -1;
        gdk_window_add_filter(nullptr, &State::filter, m_state.get());
    }
    centre();
}

GtkSpotlightWindow::~GtkSpotlightWindow() {
    m_state->stop_settling();
    m_state->stop_waiting_for_focus();
    if (m_state->x11) gdk_window_remove_filter(nullptr, &State::filter, m_state.get());
    gtk_widget_destroy(m_state->window);
}

GtkWidget* GtkSpotlightWindow::widget() const { return m_state->window; }

void GtkSpotlightWindow::on_focus_lost(std::function<void()> handler) { m_state->focus_lost = std::move(handler); }

void GtkSpotlightWindow::on_focus_gained(std::function<void()> handler) { m_state->focus_gained = std::move(handler); }

void GtkSpotlightWindow::on_focus_request_answered(std::function<void(bool)> handler) {
    m_state->focus_answered = std::move(handler);
}

void GtkSpotlightWindow::on_closed(std::function<void()> handler) { m_state->closed = std::move(handler); }

void GtkSpotlightWindow::show() { gtk_widget_show_all(m_state->window); }

void GtkSpotlightWindow::restore() { gtk_window_deiconify(GTK_WINDOW(m_state->window)); }

void GtkSpotlightWindow::focus() {
    if (m_state->layered) {
        m_state->ask_for_keyboard();
        return;
    }
    GdkWindow* gdk_window = gtk_widget_get_window(m_state->window);
    // Focus-stealing prevention compares timestamps: the server's current time is never older
    // than the user's last action, so the request is honoured.
    const guint32 time =
        gdk_window && GDK_IS_X11_WINDOW(gdk_window) ? gdk_x11_get_server_time(gdk_window) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(GTK_WINDOW(m_state->window), time);
}

void GtkSpotlightWindow::centre() {
    if (m_state->layered) return;
    GtkWindow* window = GTK_WINDOW(m_state->window);
    GdkDisplay* display = gtk_widget_get_display(m_state->window);
    GdkWindow* gdk_window = gtk_widget_get_window(m_state->window);
    GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window) : nullptr;
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = kWidth;
    int height = kHeight;
    gtk_window_get_size(window, &width, &height);
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void GtkSpotlightWindow::raise_and_focus(const std::function<void()>& refused) {
    // A layer stands above every window already. Keep-above was asked for at creation; window
    // managers that lowered the window under a fullscreen one raise it again for a new request.
    if (!m_state->layered) {
        gtk_window_set_keep_above(GTK_WINDOW(m_state->window), TRUE);
        if (GdkWindow* gdk_window = gtk_widget_get_window(m_state->window)) gdk_window_raise(gdk_window);
    }
    focus();
    m_state->stop_waiting_for_focus();
    m_state->focus_refused = refused;
    m_state->grant_source = g_timeout_add(kFocusGrantMs, &State::check_focus_granted, m_state.get());
}

void GtkSpotlightWindow::hide() {
    m_state->stop_waiting_for_focus();
    if (m_state->layered) m_state->share_keyboard();
    gtk_widget_hide(m_state->window);
    // After the hiding, which itself takes the focus away: a loss from this showing must not
    // count against the next one, however soon that comes.
    m_state->stop_settling();
}

std::optional<bool> GtkSpotlightWindow::is_visible() const {
    return static_cast<bool>(gtk_widget_get_visible(m_state->window));
}

std::optional<bool> GtkSpotlightWindow::has_focus() const { return m_state->focus_inside(); }

}  // namespace zoralt
