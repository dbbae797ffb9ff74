// bare_webview: the yardstick for the launcher's start-up, memory and bridge, a GTK window
// holding a WebKitGTK view of a one-line page and nothing else.
// usage: bare_webview [--shown] [--automation]
//   hidden unless --shown (the launcher is measured started with --minimized);
//   --automation lets WebKitWebDriver drive the view, as the launcher allows it.
// Writes "ready" to $ZORALT_READY_FILE once the page has finished loading. The page can post to
// window.webkit.messageHandlers.zoralt, which reads the message as JSON (as the launcher does)
// and answers {"ok":true,"value":"1.0.5"}: the floor for the launcher's bridge round trip.
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static WebKitWebView* g_view = NULL;

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    const char* ready = data;
    if (event != WEBKIT_LOAD_FINISHED || !ready) return;
    FILE* file = fopen(ready, "w");
    if (file) {
        fputs("ready\n", file);
        fclose(file);
    }
}

static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    (void)manager;
    (void)data;
    char* text = jsc_value_to_json(message, 0);
    g_free(text);
    JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), "{\"ok\":true,\"value\":\"1.0.5\"}");
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

static WebKitWebView* on_automation_view(WebKitAutomationSession* session, gpointer data) {
    (void)session;
    (void)data;
    return g_view;
}

static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session, gpointer data) {
    (void)context;
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), data);
}

int main(int argc, char** argv) {
    int shown = 0;
    int automation = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--shown") == 0) shown = 1;
        if (strcmp(argv[i], "--automation") == 0) automation = 1;
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare web view");
    gtk_window_set_default_size(GTK_WINDOW(window), 680, 450);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    // Like the launcher: an ephemeral context, nothing kept on disk.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), NULL);
    }
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::zoralt", G_CALLBACK(on_message), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "zoralt", NULL);
    g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                          "is-controlled-by-automation", automation ? TRUE : FALSE, NULL));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
    g_signal_connect(g_view, "load-changed", G_CALLBACK(on_load_changed), getenv("ZORALT_READY_FILE"));
    gtk_widget_realize(window);
    gtk_widget_show(GTK_WIDGET(g_view));
    webkit_web_view_load_html(g_view, "<!doctype html><html><body><p>bare web view</p></body></html>", "about:blank");
    if (shown || automation) gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
