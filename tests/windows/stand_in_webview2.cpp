// A stand-in for the WebView2 runtime's EmbeddedBrowserWebView.dll, for the tests of the page host
// under Wine, where no runtime exists: it exports the environment's entry point and implements the
// few interfaces the host calls, in their table order (the host's own declarations), and writes
// every call to the file ZORALT_STAND_IN_LOG names, one line each. Its "page" is a script: after
// the host navigates, the start page is requested, then the messages and navigations below come
// as a page would send them. Callbacks arrive later, through the calling thread's messages, as the
// runtime's do.
#include <shlwapi.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hosts/windows/webview2.h"
#include "platform/windows/win32_text.h"

namespace wv = zoralt::webview2;
using zoralt::from_wide;
using zoralt::to_wide;

namespace {

// Appends one line to the file ZORALT_STAND_IN_LOG names. It opens and closes the file on every
// call, so each line is written out before the next call and a test can read the log while the
// host still runs. If the variable is unset or the file cannot be opened, the line is dropped
// without error. FILE_APPEND_DATA puts every write at the end of the file, and the share flags let
// another process keep the file open meanwhile.
void log_line(const std::string& line) {
    const wchar_t* path = _wgetenv(L"ZORALT_STAND_IN_LOG");
    if (path == nullptr) return;
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Returns a copy allocated with CoTaskMemAlloc, the allocator COM uses for out-strings, so the
// caller frees it with CoTaskMemFree. The size includes the terminating NUL: "abc" takes 4 wide
// characters.
LPWSTR copy_out(const std::wstring& text) {
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::wcscpy(copy, text.c_str());
    return copy;
}

// Runs work later on this thread, from its message loop.
constexpr UINT kLater = WM_APP + 40;
// A kLater message carries in lparam a heap std::function that later made. Wrapping it in a
// unique_ptr deletes it once it has run. Every other message goes to the default procedure.
LRESULT CALLBACK later_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != kLater) return DefWindowProcW(window, message, wparam, lparam);
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
    (*work)();
    return 0;
}
// Posts work to a message-only window, so it runs from the message loop of the thread that first
// called later rather than inside the current call. This is how callbacks reach the host only
// after the method that asked for them has returned. The function-local static creates the window
// once, so every call posts to that same window and thread.
void later(std::function<void()> work) {
    static HWND window = [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = later_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"ZoraltStandInLater";
        RegisterClassExW(&window_class);
        // HWND_MESSAGE makes a window that is never shown and only receives messages.
        return CreateWindowExW(0, L"ZoraltStandInLater", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }();
    // The heap copy travels with the message, and later_procedure deletes it after running it.
    PostMessageW(window, kLater, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// IUnknown for one interface (and its bases, named by their IIDs).
template <class Interface>
class Object : public Interface {
public:
    // iids lists the interfaces, besides IUnknown, for which QueryInterface returns this object;
    // an empty list leaves only IUnknown.
    explicit Object(std::vector<IID> iids) : m_iids(std::move(iids)) {}
    virtual ~Object() = default;
    // Every accepted IID returns the same pointer, cast to Interface, and adds a reference for the
    // caller. Any other IID clears out and returns E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        bool known = IsEqualIID(iid, IID_IUnknown);
        for (const auto& own : m_iids) known = known || IsEqualIID(iid, own);
        if (!known) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
    }
    // The count starts at 1, so whoever creates the object holds the first reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // The count is decremented atomically, and the object deletes itself when it drops to zero, so
    // the creator and every caller of AddRef or QueryInterface must each release once.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

private:
    std::vector<IID> m_iids;
    std::atomic<ULONG> m_references{1};
};

// Any nonzero BOOL prints as "1".
std::string on_off(BOOL value) { return value ? "1" : "0"; }

// Each setter writes "setting <Name> 1" or "0" and succeeds. Nothing is stored, so a test can only
// check what the host set by reading the log.
class Settings final : public Object<wv::Settings3> {
public:
    Settings() : Object({wv::kSettingsIid, wv::kSettings3Iid}) {}
    HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL on) override { return put("ScriptDialogs", on); }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL on) override { return put("StatusBar", on); }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL on) override { return put("DevTools", on); }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL on) override { return put("ContextMenus", on); }
    HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL on) override { return put("HostObjects", on); }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL on) override { return put("ZoomControl", on); }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL on) override {
        return put("AcceleratorKeys", on);
    }

private:
    // Shared by every setter. It always returns S_OK, so the host never sees a setting fail.
    static HRESULT put(const char* name, BOOL on) {
        log_line(std::string("setting ") + name + " " + on_off(on));
        return S_OK;
    }
};

// Holds only what the log reports: the status, the headers flattened onto one line, and the length
// of the content stream. The fields are public so request() can read them after the host's handler
// has answered.
class Response final : public Object<wv::WebResourceResponse> {
public:
    Response(int status, std::string headers, ULONG64 length)
        : Object({}), status(status), headers(std::move(headers)), length(length) {}
    int status;
    std::string headers;
    ULONG64 length;
};

// Gives the host the requested URI as a new CoTaskMem string on each call.
class Request final : public Object<wv::WebResourceRequest> {
public:
    explicit Request(std::wstring uri) : Object({}), m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy_out(m_uri);
        return S_OK;
    }

private:
    std::wstring m_uri;
};

// Owns one reference to its Request and, once the host answers, one to the response. Both are
// released when the arguments die.
class ResourceArgs final : public Object<wv::WebResourceRequestedEventArgs> {
public:
    explicit ResourceArgs(std::wstring uri) : Object({}), m_request(new Request(std::move(uri))) {}
    ~ResourceArgs() override {
        m_request->Release();
        if (response) response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(wv::WebResourceRequest** request) override {
        m_request->AddRef();
        *request = m_request;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(wv::WebResourceResponse* given) override {
        given->AddRef();
        if (response) response->Release();
        response = static_cast<Response*>(given);
        return S_OK;
    }
    Response* response = nullptr;

private:
    Request* m_request;
};

// cancelled keeps the last value the host's handler passed to put_Cancel; without a handler the
// navigation stays allowed.
class NavigationArgs final : public Object<wv::NavigationStartingEventArgs> {
public:
    explicit NavigationArgs(std::wstring uri) : Object({}), m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy_out(m_uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        cancelled = value != FALSE;
        return S_OK;
    }
    bool cancelled = false;

private:
    std::wstring m_uri;
};

// handled is read after the host's handler returns. A handler that never calls put_Handled leaves
// it "unhandled".
class NewWindowArgs final : public Object<wv::NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::wstring uri) : Object({}), m_uri(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = copy_out(m_uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    bool handled = false;

private:
    std::wstring m_uri;
};

// A page message as the host receives it: the URI of the sending document and the message as JSON.
class MessageArgs final : public Object<wv::WebMessageReceivedEventArgs> {
public:
    MessageArgs(std::wstring source, std::wstring json)
        : Object({}), m_source(std::move(source)), m_json(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        *uri = copy_out(m_source);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
        *json = copy_out(m_json);
        return S_OK;
    }

private:
    std::wstring m_source;
    std::wstring m_json;
};

// Owns its Settings and one reference to the latest handler registered for each event.
class WebView final : public Object<wv::WebView> {
public:
    WebView() : Object({wv::kWebViewIid}), m_settings(new Settings()) {}
    ~WebView() override { m_settings->Release(); }

    HRESULT STDMETHODCALLTYPE get_Settings(wv::Settings** settings) override {
        m_settings->AddRef();
        *settings = m_settings;
        return S_OK;
    }
    // Logs the call and returns at once. The AddRef keeps the view alive until the posted work has
    // run. That work raises NavigationStarting, and only if nothing cancelled it, requests the
    // start page and runs the page script, then drops the extra reference.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        log_line("Navigate " + from_wide(uri));
        std::wstring target = uri;
        AddRef();
        later([this, target] {
            if (navigate(target)) {
                request(target);
                run_page_script();
            }
            Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(wv::NavigationStartingHandler* handler,
                                                     wv::EventRegistrationToken* token) override {
        return keep(m_navigation, handler, token, "add_NavigationStarting");
    }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(wv::NavigationStartingHandler* handler,
                                                          wv::EventRegistrationToken* token) override {
        return keep(m_frame_navigation, handler, token, "add_FrameNavigationStarting");
    }
    // Only logged: the scripted page never reads replies, so the host's answers are visible only
    // in the log.
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        log_line("PostWebMessageAsJson " + from_wide(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(wv::WebMessageReceivedHandler* handler,
                                                     wv::EventRegistrationToken* token) override {
        return keep(m_message, handler, token, "add_WebMessageReceived");
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(wv::NewWindowRequestedHandler* handler,
                                                     wv::EventRegistrationToken* token) override {
        return keep(m_new_window, handler, token, "add_NewWindowRequested");
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(wv::WebResourceRequestedHandler* handler,
                                                       wv::EventRegistrationToken* token) override {
        return keep(m_resource, handler, token, "add_WebResourceRequested");
    }
    // Only logged: request() passes every URI to the resource handler whatever the filters.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, wv::WebResourceContext context) override {
        log_line("AddWebResourceRequestedFilter " + from_wide(uri) + " " + std::to_string(static_cast<int>(context)));
        return S_OK;
    }

private:
    // Keeps one handler per event. A second registration replaces the first, and the new handler
    // is referenced before the old one is released. The token is always 1.
    template <class Handler>
    static HRESULT keep(Handler*& kept, Handler* handler, wv::EventRegistrationToken* token, const char* name) {
        handler->AddRef();
        if (kept) kept->Release();
        kept = handler;
        token->value = 1;
        log_line(name);
        return S_OK;
    }

    // A navigation as the page or the user starts it: allowed unless a handler cancels it.
    bool navigate(const std::wstring& uri) {
        // The arguments start with one reference, held here. A handler may add its own, so they
        // are released only after the log line.
        auto* args = new NavigationArgs(uri);
        if (m_navigation) m_navigation->Invoke(this, args);
        const bool allowed = !args->cancelled;
        log_line("NavigationStarting " + from_wide(uri) + (allowed ? " allowed" : " cancelled"));
        args->Release();
        return allowed;
    }

    // Asks the host's resource handler to answer uri. With no handler, or a handler that sets no
    // response, the log says "unanswered"; otherwise it shows the status, the stream's length and
    // the flattened headers.
    void request(const std::wstring& uri) {
        auto* args = new ResourceArgs(uri);
        if (m_resource) m_resource->Invoke(this, args);
        if (args->response) {
            log_line("WebResourceRequested " + from_wide(uri) + " " + std::to_string(args->response->status) + " " +
                     std::to_string(args->response->length) + " " + args->response->headers);
        } else {
            log_line("WebResourceRequested " + from_wide(uri) + " unanswered");
        }
        args->Release();
    }

    // Delivers one page message to the host's handler, if one is registered, and then drops this
    // function's reference.
    void message(const std::wstring& source, const std::wstring& json) {
        auto* args = new MessageArgs(source, json);
        if (m_message) m_message->Invoke(this, args);
        args->Release();
    }

    // What the page does once loaded: asks for the version, subscribes to "spotlight-opened",
    // tries to leave for another site and to open a window, and a foreign page asks too.
    void run_page_script() {
        // Messages 1 and 3 come from this start page. Message 2 carries the same command from
        // elsewhere.example, so the host can only tell them apart by their source.
        const std::wstring page = L"https://zoralt.example/index.html";
        message(page, LR"({"id":1,"cmd":"get_app_version","args":"{}"})");
        request(L"https://zoralt.example/missing.js");
        navigate(L"https://elsewhere.example/");
        // Raised here directly rather than through a helper. The log records whether the host's
        // handler claimed the window.
        auto* window = new NewWindowArgs(L"file:///C:/windows/win.ini");
        if (m_new_window) m_new_window->Invoke(this, window);
        log_line(std::string("NewWindowRequested ") + (window->handled ? "handled" : "unhandled"));
        window->Release();
        message(L"https://elsewhere.example/", LR"({"id":2,"cmd":"get_app_version","args":"{}"})");
        message(
            page,
            LR"({"id":3,"cmd":"plugin:event|listen","args":"{\"event\":\"spotlight-opened\",\"target\":{\"kind\":\"Any\"},\"handler\":5}"})");
    }

    // Each handler pointer is null until its add_ method is called, so every raise checks for null
    // first.
    Settings* m_settings;
    wv::NavigationStartingHandler* m_navigation = nullptr;
    wv::NavigationStartingHandler* m_frame_navigation = nullptr;
    wv::WebMessageReceivedHandler* m_message = nullptr;
    wv::NewWindowRequestedHandler* m_new_window = nullptr;
    wv::WebResourceRequestedHandler* m_resource = nullptr;
};

// Creates one WebView along with itself, and each get_CoreWebView2 adds a reference to it.
// Visibility, bounds, focus, background colour and Close are only logged.
// NotifyParentWindowPositionChanged succeeds without logging.
class Controller final : public Object<wv::Controller2> {
public:
    Controller() : Object({wv::kControllerIid, wv::kController2Iid}), m_view(new WebView()) {}
    ~Controller() override { m_view->Release(); }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        log_line("put_IsVisible " + on_off(visible));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        log_line("put_Bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
                 std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(wv::MoveFocusReason reason) override {
        log_line("MoveFocus " + std::to_string(static_cast<int>(reason)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override {
        log_line("Close");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv::WebView** view) override {
        m_view->AddRef();
        *view = m_view;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(wv::Color color) override {
        log_line("put_DefaultBackgroundColor " + std::to_string(color.a) + " " + std::to_string(color.r) + " " +
                 std::to_string(color.g) + " " + std::to_string(color.b));
        return S_OK;
    }

private:
    WebView* m_view;
};

class Environment final : public Object<wv::Environment> {
public:
    Environment() : Object({wv::kEnvironmentIid}) {}
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                           wv::ControllerCompletedHandler* handler) override {
        log_line(std::string("CreateCoreWebView2Controller ") + (IsWindow(parent) ? "window" : "no window"));
        handler->AddRef();
        later([handler] {
            auto* controller = new Controller();
            handler->Invoke(S_OK, controller);
            controller->Release();
            handler->Release();
        });
        return S_OK;
    }
    // The length comes from the stream's Stat and is 0 when there is no stream or Stat fails. CR
    // and LF become '|', so "A: 1\r\nB: 2" is logged as "A: 1||B: 2" on one line. The reason
    // phrase is ignored.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                                                        wv::WebResourceResponse** response) override {
        ULONG64 length = 0;
        if (content != nullptr) {
            STATSTG stat{};
            if (SUCCEEDED(content->Stat(&stat, STATFLAG_NONAME))) length = stat.cbSize.QuadPart;
        }
        std::string flat = from_wide(headers ? headers : L"");
        for (auto& c : flat)
            if (c == '\r' || c == '\n') c = '|';
        *response = new Response(status, flat, length);
        return S_OK;
    }
};

}  // namespace

// extern "C" keeps the exported name undecorated. The call logs its arguments together with
// WEBVIEW2_DEFAULT_BACKGROUND_COLOR, read into a 16-character buffer that starts empty. The
// Environment is then delivered later through the message loop, in the same way as the controller.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type, LPCWSTR user_data_folder,
                                                IUnknown* options, wv::EnvironmentCompletedHandler* handler) {
    wchar_t background[16] = L"";
    GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", background, 16);
    log_line("CreateWebViewEnvironmentWithOptionsInternal " + std::to_string(check_running_instance) + " " +
             std::to_string(runtime_type) + " " + from_wide(user_data_folder ? user_data_folder : L"") + " " +
             (options ? "options" : "no options") + " background " + from_wide(background));
    handler->AddRef();
    later([handler] {
        auto* environment = new Environment();
        handler->Invoke(S_OK, environment);
        environment->Release();
        handler->Release();
    });
    return S_OK;
}
