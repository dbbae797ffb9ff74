/*
 * Hosts the launcher's page in a WebView2 controller inside the given window, serving the page's
 * files from memory and carrying command requests and events between the page and native code.
 * start() loads the runtime library and asks it for an environment. It then pumps this thread's
 * messages until State's callbacks have built the controller and view, or have recorded a failure.
 * configure() turns off browser features, registers the navigation, new-window, resource and
 * message handlers, and routes the event hub's delivery through PostWebMessageAsJson. The
 * RequestQueue hands its work to a hidden message-only Poster window, which runs that work on the
 * thread that called start().
 */
#include "hosts/windows/webview2_page.h"

#include <shlwapi.h>
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "commands/bridge_text.h"
#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "commands/request_queue.h"
#include "hosts/windows/page_files.h"
#include "hosts/windows/webview2.h"
#include "platform/file_system.h"
#include "platform/windows/win32_text.h"
#include "services/event_hub.h"

namespace zoralt {
namespace {

namespace wv = webview2;
using Microsoft::WRL::ComPtr;

// The poster window's class name; make() tolerates the class being registered already, so a second
// page can reuse it.
constexpr const wchar_t* kPosterClass = L"ZoraltPagePoster";
// A private message in the WM_APP range whose lparam carries a heap std::function that procedure()
// takes ownership of and deletes after running it.
constexpr UINT kRunMessage = WM_APP + 3;
// The upper bound on start()'s wait for the environment and controller callbacks; when it runs
// out, start() fails with a timeout message.
constexpr auto kStartLimit = std::chrono::minutes(1);

// One object for a handler interface of the web view whose Invoke takes `Args`.
template <class Interface, const IID& kIid, class... Args>
class Callback final : public Interface {
public:
    explicit Callback(std::function<HRESULT(Args...)> call) : m_call(std::move(call)) {}

    // Answers only IUnknown and the handler's own IID, both with the same pointer, and adds a
    // reference on success, as COM requires of QueryInterface.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIid)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    // When the count reaches zero the object deletes itself, so nothing may touch it after its
    // last Release.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_call(args...); }

private:
    std::function<HRESULT(Args...)> m_call;
    // Starts at one so the creating reference can be adopted by make_handler's Attach; atomic so
    // AddRef and Release stay correct if they are called from more than one thread.
    std::atomic<ULONG> m_references{1};
};

// Attach adopts the construction reference without adding one, so when the returned ComPtr goes
// out of scope only the references the runtime took keep the handler alive.
template <class Handler, class Call>
ComPtr<Handler> make_handler(Call call) {
    ComPtr<Handler> handler;
    handler.Attach(new Handler(std::move(call)));
    return handler;
}

using EnvironmentCompleted =
    Callback<wv::EnvironmentCompletedHandler, wv::kEnvironmentCompletedIid, HRESULT, wv::Environment*>;
using ControllerCompleted =
    Callback<wv::ControllerCompletedHandler, wv::kControllerCompletedIid, HRESULT, wv::Controller*>;
using WebMessageReceived =
    Callback<wv::WebMessageReceivedHandler, wv::kWebMessageReceivedIid, wv::WebView*, wv::WebMessageReceivedEventArgs*>;
using NavigationStarting =
    Callback<wv::NavigationStartingHandler, wv::kNavigationStartingIid, wv::WebView*, wv::NavigationStartingEventArgs*>;
using NewWindowRequested =
    Callback<wv::NewWindowRequestedHandler, wv::kNewWindowRequestedIid, wv::WebView*, wv::NewWindowRequestedEventArgs*>;
using WebResourceRequested = Callback<wv::WebResourceRequestedHandler, wv::kWebResourceRequestedIid, wv::WebView*,
                                      wv::WebResourceRequestedEventArgs*>;

// A string the web view handed over, which is ours to free.
std::string take_string(LPWSTR text) {
    // A null pointer yields an empty string, which is neither the page's origin nor a web link, so
    // callers refuse or ignore it.
    if (text == nullptr) return {};
    std::string utf8 = from_wide(text);
    CoTaskMemFree(text);
    return utf8;
}

std::string hresult_text(HRESULT result) {
    char code[16];
    // Formats the code as eight upper-case hex digits, for example E_FAIL becomes 0x80004005, and
    // appends it in parentheses after the system's message for that code.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return win32_error_text(static_cast<unsigned long>(result)) + " (" + code + ")";
}

// The page's origin as the URIs the web view hands over are compared with it.
const std::string& page_origin() {
    // Converted once on first use; the function-local static keeps the returned reference valid
    // for the program's life.
    static const std::string origin = from_wide(kWebView2PageOrigin);
    return origin;
}

bool is_own_page(std::string_view uri) { return uri.starts_with(page_origin()); }

// Only http and https count, compared case-sensitively; mailto:, file: and every other scheme are
// dropped by on_new_window.
bool is_web_link(std::string_view uri) { return uri.starts_with("https://") || uri.starts_with("http://"); }

// Runs functions on the thread that made it, from its message loop: how the request queue's
// worker hands its answers back.
struct Poster {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != kRunMessage) return DefWindowProcW(window, message, wparam, lparam);
        // Taking ownership before the call means the function is freed even if it throws.
        std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
        (*work)();
        return 0;
    }

    static HWND make() {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = kPosterClass;
        if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
        // HWND_MESSAGE makes a message-only window: never shown, it receives the posted messages
        // on the creating thread's queue.
        return CreateWindowExW(0, kPosterClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                               nullptr);
    }

    static void post(HWND window, std::function<void()> work) {
        auto* held = new std::function<void()>(std::move(work));
        // If posting fails, procedure never sees the pointer, so it is deleted here and the work
        // is dropped; otherwise procedure owns it.
        if (!PostMessageW(window, kRunMessage, 0, reinterpret_cast<LPARAM>(held))) delete held;
    }
};

}  // namespace

// The callbacks and the event delivery capture this object's address, so it must not move;
// WebView2Page keeps it behind a unique_ptr for that reason.
struct WebView2Page::State {
    Dispatcher& dispatcher;
    EventHub& events;
    Options options;
    HWND window;
    HWND poster;
    RequestQueue requests;
    ComPtr<wv::Environment> environment;
    ComPtr<wv::Controller> controller;
    ComPtr<wv::WebView> view;
    // Set by a callback that could not finish; start()'s wait loop ends on either this or ready.
    std::optional<std::string> failure;
    bool ready = false;

    // The queue's poster captures the poster handle by value, not this State.
    State(Dispatcher& d, EventHub& e, Options o, HWND w, HWND p)
        : dispatcher(d),
          events(e),
          options(std::move(o)),
          window(w),
          poster(p),
          requests(d, [p](std::function<void()> work) { Poster::post(p, std::move(work)); }) {}

    void trace(const std::string& line) const {
        // Without a trace file nothing is written.
        if (options.trace_file) append_line(*options.trace_file, line);
    }

    // Returns S_OK even on failure; the failure field, not the HRESULT, is what ends start()'s
    // wait.
    HRESULT on_environment(HRESULT error, wv::Environment* made) {
        if (FAILED(error) || made == nullptr) {
            failure = "the WebView2 Runtime did not start: " + hresult_text(error);
            return S_OK;
        }
        environment = made;
        auto on_controller = make_handler<ControllerCompleted>(
            [this](HRESULT result, wv::Controller* controller) { return on_controller_made(result, controller); });
        // The controller is made asynchronously in the host window, and on_controller_made
        // continues the chain; if the request itself fails, no callback follows and the failure
        // ends the wait.
        if (const HRESULT result = environment->CreateCoreWebView2Controller(window, on_controller.Get());
            FAILED(result)) {
            failure = "the web view could not be made: " + hresult_text(result);
        }
        return S_OK;
    }

    HRESULT on_controller_made(HRESULT error, wv::Controller* made) {
        if (FAILED(error) || made == nullptr) {
            failure = "the web view could not be made: " + hresult_text(error);
            return S_OK;
        }
        controller = made;
        // Where the page paints nothing, the window and the desktop behind it show through.
        ComPtr<wv::Controller2> controller2;
        // Controller2 may be unavailable; the view then keeps its default background.
        if (SUCCEEDED(
                controller->QueryInterface(wv::kController2Iid, reinterpret_cast<void**>(controller2.GetAddressOf()))))
            controller2->put_DefaultBackgroundColor(wv::Color{0, 0, 0, 0});
        // Sizes the view to the window's whole client area now; later sizes come through resize().
        RECT client{};
        GetClientRect(window, &client);
        controller->put_Bounds(client);
        controller->put_IsVisible(TRUE);
        // A success code that still leaves view null is treated as a failure too.
        if (const HRESULT result = controller->get_CoreWebView2(view.GetAddressOf()); FAILED(result) || !view) {
            failure = "the web view could not be made: " + hresult_text(result);
            return S_OK;
        }
        configure();
        // ready is set only after configure() has registered every handler and started navigation,
        // so start() never returns a page with handlers missing.
        ready = true;
        return S_OK;
    }

    // The page's settings and events, then the page itself.
    void configure() {
        ComPtr<wv::Settings> settings;
        // Each setting is best effort: a failing put is ignored, and if no settings object comes
        // back none are changed.
        if (SUCCEEDED(view->get_Settings(settings.GetAddressOf())) && settings) {
            settings->put_AreDefaultContextMenusEnabled(FALSE);
            settings->put_AreDevToolsEnabled(FALSE);
            settings->put_IsStatusBarEnabled(FALSE);
            settings->put_IsZoomControlEnabled(FALSE);
            settings->put_AreHostObjectsAllowed(FALSE);
            settings->put_AreDefaultScriptDialogsEnabled(FALSE);
            ComPtr<wv::Settings3> settings3;
            if (SUCCEEDED(
                    settings->QueryInterface(wv::kSettings3Iid, reinterpret_cast<void**>(settings3.GetAddressOf()))))
                settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        }
        // The token is overwritten by each registration and never read, since no handler is
        // removed here.
        wv::EventRegistrationToken token{};
        auto navigation = make_handler<NavigationStarting>(
            [this](wv::WebView*, wv::NavigationStartingEventArgs* args) { return on_navigation(args); });
        view->add_NavigationStarting(navigation.Get(), &token);
        // The same handler guards frame navigations, so an iframe cannot load outside the origin
        // either.
        view->add_FrameNavigationStarting(navigation.Get(), &token);
        view->add_NewWindowRequested(
            make_handler<NewWindowRequested>([this](wv::WebView*, wv::NewWindowRequestedEventArgs* args) {
                return on_new_window(args);
            }).Get(),
            &token);
        const std::wstring filter = std::wstring(kWebView2PageOrigin) + L"*";
        view->AddWebResourceRequestedFilter(filter.c_str(), wv::WebResourceContext::all);
        view->add_WebResourceRequested(
            make_handler<WebResourceRequested>([this](wv::WebView*, wv::WebResourceRequestedEventArgs* args) {
                return on_resource(args);
            }).Get(),
            &token);
        view->add_WebMessageReceived(
            make_handler<WebMessageReceived>([this](wv::WebView*, wv::WebMessageReceivedEventArgs* args) {
                return on_message(args);
            }).Get(),
            &token);
        // The lambda holds this State's address; the destructor clears the delivery before closing
        // the controller.
        events.set_delivery([this](std::uint64_t handler, std::string_view event, std::uint64_t event_id,
                                   const Json& payload) {
            if (view)
                view->PostWebMessageAsJson(to_wide(event_delivery_message(handler, event, event_id, payload)).c_str());
        });
        // Navigation starts only after every handler is in place, so the first document already
        // passes through on_navigation and on_resource.
        view->Navigate(kWebView2StartPage);
    }

    // Only the page's own documents load; everything else is refused and noted.
    HRESULT on_navigation(wv::NavigationStartingEventArgs* args) {
        LPWSTR raw = nullptr;
        args->get_Uri(&raw);
        const std::string uri = take_string(raw);
        // about:blank passes as well; any other URI, including an empty one from a failed get_Uri,
        // is cancelled and traced.
        if (is_own_page(uri) || uri == "about:blank") return S_OK;
        args->put_Cancel(TRUE);
        trace("navigation-refused " + uri);
        return S_OK;
    }

    // Windows the page asks for are never made; a web link goes to the user's browser.
    HRESULT on_new_window(wv::NewWindowRequestedEventArgs* args) {
        // Handled is set first, so no window is made whatever the URI turns out to be.
        args->put_Handled(TRUE);
        LPWSTR raw = nullptr;
        args->get_Uri(&raw);
        const std::string uri = take_string(raw);
        if (is_web_link(uri)) {
            // The URL goes to the dispatcher's open-URL operation; its result is discarded.
            Json open = Json::object();
            open["url"] = uri;
            (void)dispatcher.handle(kOpenUrlOperation, open);
        }
        return S_OK;
    }

    // Serves the page's files from memory, each with the page's content security policy.
    HRESULT on_resource(wv::WebResourceRequestedEventArgs* args) {
        ComPtr<wv::WebResourceRequest> request;
        // Without a request no response is set.
        if (FAILED(args->get_Request(request.GetAddressOf())) || !request) return S_OK;
        LPWSTR raw = nullptr;
        request->get_Uri(&raw);
        std::string path = take_string(raw);
        const std::string& origin = page_origin();
        std::optional<std::string_view> bytes;
        if (path.starts_with(origin)) {
            path = "/" + path.substr(origin.size());
            path = path.substr(0, path.find_first_of("?#"));
            bytes = page_file(path);
        }
        ComPtr<wv::WebResourceResponse> response;
        // Any path page_file does not know gets an empty 404 with no headers.
        if (!bytes) {
            environment->CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.GetAddressOf());
        } else {
            ComPtr<IStream> stream;
            // SHCreateMemStream copies the bytes into a new stream, and Attach adopts its one
            // reference.
            stream.Attach(
                SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes->data()), static_cast<UINT>(bytes->size())));
            // The MIME type comes from the path's name, and the page's content security policy
            // goes on every file served.
            const std::wstring headers = to_wide("Content-Type: " + std::string(page_mime_type(path)) +
                                                 "\r\nContent-Security-Policy: " + kPageContentSecurityPolicy);
            environment->CreateWebResourceResponse(stream.Get(), 200, L"OK", headers.c_str(), response.GetAddressOf());
        }
        // If creating the response failed, nothing is set.
        if (response) args->put_Response(response.Get());
        return S_OK;
    }

    // One request from the page: answered once, in the order the requests came.
    HRESULT on_message(wv::WebMessageReceivedEventArgs* args) {
        LPWSTR raw = nullptr;
        args->get_WebMessageAsJson(&raw);
        // The message is read as JSON text and parsed; a null string becomes empty and fails to
        // parse.
        auto request = parse_bridge_request(take_string(raw));
        // A message that names no request cannot be answered.
        if (!request || !request->id) return S_OK;
        const std::uint64_t id = *request->id;
        // The reply posts the answer under the page's own id, and only while the view exists.
        auto reply = [this, id](const Answer& answer) {
            if (view) view->PostWebMessageAsJson(to_wide(bridge_reply_message(id, answer)).c_str());
        };
        LPWSTR source = nullptr;
        args->get_Source(&source);
        // Only the app's own page may reach native code. Navigation elsewhere is refused already;
        // this also holds should another page ever be loaded into the view.
        if (!is_own_page(take_string(source))) {
            // A refused request still gets an answer, through the queue like every other reply.
            requests.answer(Answer{false, "\"Requests are only accepted from the launcher page\""}, std::move(reply));
            return S_OK;
        }
        requests.run(std::move(request->command), std::move(request->args_text), std::move(reply));
        return S_OK;
    }
};

Result<std::unique_ptr<WebView2Page>> WebView2Page::start(HWND window, Dispatcher& dispatcher, EventHub& events,
                                                          const WebView2Runtime& runtime, Options options) {
    // The web view needs a single-threaded apartment; this fails if the thread already uses
    // another apartment model.
    if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com))
        return fail("the web view cannot run on this thread: " + hresult_text(com));
    // Transparent from the first frame: the runtime reads this when it starts.
    SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"00000000");
    HWND poster = Poster::make();
    if (poster == nullptr) return fail(last_win32_error_text());
    // The throwing overload: a folder that cannot be made raises an exception out of start().
    std::filesystem::create_directories(options.user_data_folder);
    auto state = std::make_unique<State>(dispatcher, events, std::move(options), window, poster);

    // The runtime's library is never unloaded: it lives as long as the program.
    HMODULE library = LoadLibraryW(runtime.library.c_str());
    if (library == nullptr) return fail("the WebView2 Runtime could not be loaded: " + last_win32_error_text());
    // self points into the heap State, whose address stays the same when state is moved into the
    // page.
    State& self = *state;
    auto on_environment = make_handler<EnvironmentCompleted>(
        [&self](HRESULT error, wv::Environment* environment) { return self.on_environment(error, environment); });
    const std::wstring user_data = self.options.user_data_folder.wstring();
    HRESULT started = E_FAIL;
    // The installed runtime's DLL is reached through its internal export and a loader beside the
    // program through its public one; both take the user data folder and the same completion
    // handler.
    if (runtime.kind == WebView2Runtime::Kind::installed) {
        auto create = reinterpret_cast<wv::CreateEnvironmentInternal>(
            reinterpret_cast<void*>(GetProcAddress(library, wv::kCreateEnvironmentInternal)));
        if (create == nullptr)
            return fail("the WebView2 Runtime has no " + std::string(wv::kCreateEnvironmentInternal));
        started = create(true, 0, user_data.c_str(), nullptr, on_environment.Get());
    } else {
        auto create = reinterpret_cast<wv::CreateEnvironmentWithOptions>(
            reinterpret_cast<void*>(GetProcAddress(library, wv::kCreateEnvironmentWithOptions)));
        if (create == nullptr)
            return fail("WebView2Loader.dll has no " + std::string(wv::kCreateEnvironmentWithOptions));
        started = create(nullptr, user_data.c_str(), nullptr, on_environment.Get());
    }
    if (FAILED(started)) return fail("the WebView2 Runtime did not start: " + hresult_text(started));

    // The environment and the controller are made through this thread's messages.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!self.ready && !self.failure) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is recomputed each pass, so messages that wake the wait do not extend the
        // minute.
        if (left.count() <= 0) return fail("the WebView2 Runtime did not answer within a minute");
        // Wakes on any input or when the time runs out; the runtime's callbacks arrive through the
        // messages dispatched below.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // WM_QUIT is posted again so that the caller's own loop still sees it and ends.
                PostQuitMessage(static_cast<int>(message.wParam));
                return fail("the program ended while the web view was being made");
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (self.failure) return fail(*self.failure);
    return std::unique_ptr<WebView2Page>(new WebView2Page(std::move(state)));
}

WebView2Page::WebView2Page(std::unique_ptr<State> state) : m_state(std::move(state)) {}

WebView2Page::~WebView2Page() {
    // Delivery is cleared first so that no event reaches the view while the controller closes.
    m_state->events.set_delivery(nullptr);
    if (m_state->controller) m_state->controller->Close();
}

void WebView2Page::resize(int width, int height) {
    // Bounds are in the host window's client coordinates, so the view fills it from the top-left
    // corner.
    if (m_state->controller) m_state->controller->put_Bounds(RECT{0, 0, width, height});
}

void WebView2Page::focus() {
    if (m_state->controller) m_state->controller->MoveFocus(webview2::MoveFocusReason::programmatic);
}

}  // namespace zoralt
