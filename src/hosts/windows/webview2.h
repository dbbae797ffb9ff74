// The WebView2 interfaces that the launcher's page host calls, declared here from their published
// layout: each interface lists its methods in table order after IUnknown's three, and a slot we
// never call is kept as a placeholder that answers E_NOTIMPL, so that every later slot stays where
// the runtime has it. No virtual destructors: in this ABI one would take two slots.
#pragma once

#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace zoralt::webview2 {

// A table slot that we never call.
#define ZORALT_WEBVIEW2_UNUSED(slot) \
    virtual HRESULT STDMETHODCALLTYPE unused_##slot() { return E_NOTIMPL; }

// Filled in by each add_ method: a single 64-bit integer, which is the layout the runtime writes
// through the pointer.
struct EventRegistrationToken {
    std::int64_t value;
};

// Alpha, red, green, blue.
struct Color {
    // Passed by value to put_DefaultBackgroundColor, so these four one-byte fields, in this order,
    // are the whole layout the runtime reads.
    BYTE a, r, g, b;
};

// Both enums are passed by value as int into WebView and Controller calls, and each declares only
// one enumerator, equal to zero.
enum class WebResourceContext : int { all = 0 };
enum class MoveFocusReason : int { programmatic = 0 };

// Interface identifiers, one for each struct or handler of the matching name. Each value must
// equal the runtime's byte for byte, because COM decides which interface is meant by comparing
// these identifiers.
inline constexpr IID kEnvironmentIid = {0xB96D755E, 0x0319, 0x4E92, {0xA2, 0x96, 0x23, 0x43, 0x6F, 0x46, 0xA1, 0xFC}};
inline constexpr IID kControllerIid = {0x4D00C0D1, 0x9434, 0x4EB6, {0x80, 0x78, 0x86, 0x97, 0xA5, 0x60, 0x33, 0x4F}};
inline constexpr IID kController2Iid = {0xC979903E, 0xD4CA, 0x4228, {0x92, 0xEB, 0x47, 0xEE, 0x3F, 0xA9, 0x6E, 0xAB}};
inline constexpr IID kWebViewIid = {0x76ECEACB, 0x0462, 0x4D94, {0xAC, 0x83, 0x42, 0x3A, 0x67, 0x93, 0x77, 0x5E}};
inline constexpr IID kSettingsIid = {0xE562E4F0, 0xD7FA, 0x43AC, {0x8D, 0x71, 0xC0, 0x51, 0x50, 0x49, 0x9F, 0x00}};
inline constexpr IID kSettings3Iid = {0xFDB5AB74, 0xAF33, 0x4854, {0x84, 0xF0, 0x0A, 0x63, 0x1D, 0xEB, 0x5E, 0xBA}};
inline constexpr IID kEnvironmentCompletedIid = {
    0x4E8A3389, 0xC9D8, 0x4BD2, {0xB6, 0xB5, 0x12, 0x4F, 0xEE, 0x6C, 0xC1, 0x4D}};
inline constexpr IID kControllerCompletedIid = {
    0x6C4819F3, 0xC9B7, 0x4260, {0x81, 0x27, 0xC9, 0xF5, 0xBD, 0xE7, 0xF6, 0x8C}};
inline constexpr IID kWebMessageReceivedIid = {
    0x57213F19, 0x00E6, 0x49FA, {0x8E, 0x07, 0x89, 0x8E, 0xA0, 0x1E, 0xCB, 0xD2}};
inline constexpr IID kNavigationStartingIid = {
    0x9ADBE429, 0xF36D, 0x432B, {0x9D, 0xDC, 0xF8, 0x88, 0x1F, 0xBD, 0x76, 0xE3}};
inline constexpr IID kNewWindowRequestedIid = {
    0xD4C185FE, 0xC81C, 0x4989, {0x97, 0xAF, 0x2D, 0x3F, 0xA7, 0xAB, 0x56, 0x51}};
inline constexpr IID kWebResourceRequestedIid = {
    0xAB00B74C, 0x15F1, 0x4646, {0x80, 0xE8, 0xE7, 0x63, 0x41, 0xD2, 0x5D, 0x71}};

// Declared ahead because Controller, WebView and the handlers name each other before their
// definitions; WebResourceResponse is only ever passed by pointer.
struct Controller;
struct WebView;
struct WebResourceResponse;

// Implemented by the host: called once the environment or the controller exists.
struct EnvironmentCompletedHandler : IUnknown {
    // The elaborated struct Environment declares that type in passing, since it is defined below.
    // These completion handlers and the event handlers further down are tables the host itself
    // supplies: the runtime calls Invoke at slot 3, after IUnknown's three, so a host class
    // deriving from one must also implement QueryInterface, AddRef and Release.
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, struct Environment* environment) = 0;
};
struct ControllerCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, Controller* controller) = 0;
};

// Its two used calls take slots 3 and 4, and the placeholders 5 to 7 fill out the rest of the
// table.
struct Environment : IUnknown {
    // The controller arrives through the handler's Invoke rather than as a return value, so
    // creation is complete only once the runtime calls back.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND parent,
                                                                   ControllerCompletedHandler* handler) = 0;
    // Wraps the content stream, status, reason and headers into a response object, which is then
    // handed to a request's arguments through put_Response.
    virtual HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                                LPCWSTR headers, WebResourceResponse** response) = 0;
    // Each placeholder carries its slot number in its name, as in unused_5, so every one is a
    // distinct virtual function and the count can be checked against the table.
    ZORALT_WEBVIEW2_UNUSED(5)  // get_BrowserVersionString
    ZORALT_WEBVIEW2_UNUSED(6)  // add_NewBrowserVersionAvailable
    ZORALT_WEBVIEW2_UNUSED(7)  // remove_NewBrowserVersionAvailable
};

// Counting from 3, the declared methods land on put_IsVisible at 4, put_Bounds at 6, MoveFocus at
// 12, NotifyParentWindowPositionChanged at 23, Close at 24 and get_CoreWebView2 at 25. Dropping
// any placeholder would shift every later call onto a different method.
struct Controller : IUnknown {
    ZORALT_WEBVIEW2_UNUSED(3)  // get_IsVisible
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    ZORALT_WEBVIEW2_UNUSED(5)  // get_Bounds
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    ZORALT_WEBVIEW2_UNUSED(7)   // get_ZoomFactor
    ZORALT_WEBVIEW2_UNUSED(8)   // put_ZoomFactor
    ZORALT_WEBVIEW2_UNUSED(9)   // add_ZoomFactorChanged
    ZORALT_WEBVIEW2_UNUSED(10)  // remove_ZoomFactorChanged
    ZORALT_WEBVIEW2_UNUSED(11)  // SetBoundsAndZoomFactor
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0;
    ZORALT_WEBVIEW2_UNUSED(13)  // add_MoveFocusRequested
    ZORALT_WEBVIEW2_UNUSED(14)  // remove_MoveFocusRequested
    ZORALT_WEBVIEW2_UNUSED(15)  // add_GotFocus
    ZORALT_WEBVIEW2_UNUSED(16)  // remove_GotFocus
    ZORALT_WEBVIEW2_UNUSED(17)  // add_LostFocus
    ZORALT_WEBVIEW2_UNUSED(18)  // remove_LostFocus
    ZORALT_WEBVIEW2_UNUSED(19)  // add_AcceleratorKeyPressed
    ZORALT_WEBVIEW2_UNUSED(20)  // remove_AcceleratorKeyPressed
    ZORALT_WEBVIEW2_UNUSED(21)  // get_ParentWindow
    ZORALT_WEBVIEW2_UNUSED(22)  // put_ParentWindow
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    // get_CoreWebView2 is the last slot of this interface, so Controller2's table picks up at 26.
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(WebView** web_view) = 0;
};

// Deriving from Controller keeps slots 3 to 25 as they are and appends 26 and 27, which makes
// put_DefaultBackgroundColor the 28th entry of the table.
struct Controller2 : Controller {
    ZORALT_WEBVIEW2_UNUSED(26)  // get_DefaultBackgroundColor
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;
};

// Only setters are declared, at 8, 10, 12, 14, 16 and 18. The getters between them and the pair at
// 19 and 20 are kept so that Settings3's additions start at 21.
struct Settings : IUnknown {
    ZORALT_WEBVIEW2_UNUSED(3)  // get_IsScriptEnabled
    ZORALT_WEBVIEW2_UNUSED(4)  // put_IsScriptEnabled
    ZORALT_WEBVIEW2_UNUSED(5)  // get_IsWebMessageEnabled
    ZORALT_WEBVIEW2_UNUSED(6)  // put_IsWebMessageEnabled
    ZORALT_WEBVIEW2_UNUSED(7)  // get_AreDefaultScriptDialogsEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL enabled) = 0;
    ZORALT_WEBVIEW2_UNUSED(9)  // get_IsStatusBarEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
    ZORALT_WEBVIEW2_UNUSED(11)  // get_AreDevToolsEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    ZORALT_WEBVIEW2_UNUSED(13)  // get_AreDefaultContextMenusEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
    ZORALT_WEBVIEW2_UNUSED(15)  // get_AreHostObjectsAllowed
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
    ZORALT_WEBVIEW2_UNUSED(17)  // get_IsZoomControlEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
    ZORALT_WEBVIEW2_UNUSED(19)  // get_IsBuiltInErrorPageEnabled
    ZORALT_WEBVIEW2_UNUSED(20)  // put_IsBuiltInErrorPageEnabled
};

// The two UserAgent slots of Settings2 stand in as placeholders at 21 and 22, so deriving straight
// from Settings still puts put_AreBrowserAcceleratorKeysEnabled at 24.
struct Settings3 : Settings {
    ZORALT_WEBVIEW2_UNUSED(21)  // get_UserAgent (Settings2)
    ZORALT_WEBVIEW2_UNUSED(22)  // put_UserAgent (Settings2)
    ZORALT_WEBVIEW2_UNUSED(23)  // get_AreBrowserAcceleratorKeysEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;
};

// get_Source sits at 3 and get_WebMessageAsJson at 4; the trailing placeholder only completes the
// table.
struct WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    ZORALT_WEBVIEW2_UNUSED(5)  // TryGetWebMessageAsString
};

// get_Uri at 3 and put_Cancel at 8 are the only declared calls, and the getters between them hold
// slots 4 to 7.
struct NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    ZORALT_WEBVIEW2_UNUSED(4)  // get_IsUserInitiated
    ZORALT_WEBVIEW2_UNUSED(5)  // get_IsRedirected
    ZORALT_WEBVIEW2_UNUSED(6)  // get_RequestHeaders
    ZORALT_WEBVIEW2_UNUSED(7)  // get_Cancel
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
    ZORALT_WEBVIEW2_UNUSED(9)  // get_NavigationId
};

// get_Uri is at 3 and put_Handled at 6, with slots 7 to 10 closing the table.
struct NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    ZORALT_WEBVIEW2_UNUSED(4)  // put_NewWindow
    ZORALT_WEBVIEW2_UNUSED(5)  // get_NewWindow
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
    ZORALT_WEBVIEW2_UNUSED(7)   // get_Handled
    ZORALT_WEBVIEW2_UNUSED(8)   // get_IsUserInitiated
    ZORALT_WEBVIEW2_UNUSED(9)   // GetDeferral
    ZORALT_WEBVIEW2_UNUSED(10)  // get_WindowFeatures
};

// Only get_Uri, at slot 3, is declared for use.
struct WebResourceRequest : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    ZORALT_WEBVIEW2_UNUSED(4)  // put_Uri
    ZORALT_WEBVIEW2_UNUSED(5)  // get_Method
    ZORALT_WEBVIEW2_UNUSED(6)  // put_Method
    ZORALT_WEBVIEW2_UNUSED(7)  // get_Content
    ZORALT_WEBVIEW2_UNUSED(8)  // put_Content
    ZORALT_WEBVIEW2_UNUSED(9)  // get_Headers
};

// Only made by the environment and handed back to the request's arguments.
struct WebResourceResponse : IUnknown {};

// get_Request is at 3 and put_Response at 5, with get_Response held at 4 between them.
struct WebResourceRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Request(WebResourceRequest** request) = 0;
    ZORALT_WEBVIEW2_UNUSED(4)  // get_Response
    virtual HRESULT STDMETHODCALLTYPE put_Response(WebResourceResponse* response) = 0;
    ZORALT_WEBVIEW2_UNUSED(6)  // GetDeferral
    ZORALT_WEBVIEW2_UNUSED(7)  // get_ResourceContext
};

// Implemented by the host: the events it listens to.
struct WebMessageReceivedHandler : IUnknown {
    // Each handler's Invoke receives the WebView that raised the event along with that event's
    // arguments interface.
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebMessageReceivedEventArgs* args) = 0;
};
struct NavigationStartingHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NavigationStartingEventArgs* args) = 0;
};
struct NewWindowRequestedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, NewWindowRequestedEventArgs* args) = 0;
};
struct WebResourceRequestedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(WebView* sender, WebResourceRequestedEventArgs* args) = 0;
};

// The declared methods sit at get_Settings 3, Navigate 5, add_NavigationStarting 7,
// add_FrameNavigationStarting 17, PostWebMessageAsJson 32, add_WebMessageReceived 34,
// add_NewWindowRequested 44, add_WebResourceRequested 55 and AddWebResourceRequestedFilter 57. The
// two navigation events share one handler type.
struct WebView : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Settings(Settings** settings) = 0;
    ZORALT_WEBVIEW2_UNUSED(4)  // get_Source
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    ZORALT_WEBVIEW2_UNUSED(6)  // NavigateToString
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(NavigationStartingHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    ZORALT_WEBVIEW2_UNUSED(8)   // remove_NavigationStarting
    ZORALT_WEBVIEW2_UNUSED(9)   // add_ContentLoading
    ZORALT_WEBVIEW2_UNUSED(10)  // remove_ContentLoading
    ZORALT_WEBVIEW2_UNUSED(11)  // add_SourceChanged
    ZORALT_WEBVIEW2_UNUSED(12)  // remove_SourceChanged
    ZORALT_WEBVIEW2_UNUSED(13)  // add_HistoryChanged
    ZORALT_WEBVIEW2_UNUSED(14)  // remove_HistoryChanged
    ZORALT_WEBVIEW2_UNUSED(15)  // add_NavigationCompleted
    ZORALT_WEBVIEW2_UNUSED(16)  // remove_NavigationCompleted
    virtual HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(NavigationStartingHandler* handler,
                                                                  EventRegistrationToken* token) = 0;
    ZORALT_WEBVIEW2_UNUSED(18)  // remove_FrameNavigationStarting
    ZORALT_WEBVIEW2_UNUSED(19)  // add_FrameNavigationCompleted
    ZORALT_WEBVIEW2_UNUSED(20)  // remove_FrameNavigationCompleted
    ZORALT_WEBVIEW2_UNUSED(21)  // add_ScriptDialogOpening
    ZORALT_WEBVIEW2_UNUSED(22)  // remove_ScriptDialogOpening
    ZORALT_WEBVIEW2_UNUSED(23)  // add_PermissionRequested
    ZORALT_WEBVIEW2_UNUSED(24)  // remove_PermissionRequested
    ZORALT_WEBVIEW2_UNUSED(25)  // add_ProcessFailed
    ZORALT_WEBVIEW2_UNUSED(26)  // remove_ProcessFailed
    ZORALT_WEBVIEW2_UNUSED(27)  // AddScriptToExecuteOnDocumentCreated
    ZORALT_WEBVIEW2_UNUSED(28)  // RemoveScriptToExecuteOnDocumentCreated
    ZORALT_WEBVIEW2_UNUSED(29)  // ExecuteScript
    ZORALT_WEBVIEW2_UNUSED(30)  // CapturePreview
    ZORALT_WEBVIEW2_UNUSED(31)  // Reload
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    ZORALT_WEBVIEW2_UNUSED(33)  // PostWebMessageAsString
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(WebMessageReceivedHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    ZORALT_WEBVIEW2_UNUSED(35)  // remove_WebMessageReceived
    ZORALT_WEBVIEW2_UNUSED(36)  // CallDevToolsProtocolMethod
    ZORALT_WEBVIEW2_UNUSED(37)  // get_BrowserProcessId
    ZORALT_WEBVIEW2_UNUSED(38)  // get_CanGoBack
    ZORALT_WEBVIEW2_UNUSED(39)  // get_CanGoForward
    ZORALT_WEBVIEW2_UNUSED(40)  // GoBack
    ZORALT_WEBVIEW2_UNUSED(41)  // GoForward
    ZORALT_WEBVIEW2_UNUSED(42)  // GetDevToolsProtocolEventReceiver
    ZORALT_WEBVIEW2_UNUSED(43)  // Stop
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(NewWindowRequestedHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    ZORALT_WEBVIEW2_UNUSED(45)  // remove_NewWindowRequested
    ZORALT_WEBVIEW2_UNUSED(46)  // add_DocumentTitleChanged
    ZORALT_WEBVIEW2_UNUSED(47)  // remove_DocumentTitleChanged
    ZORALT_WEBVIEW2_UNUSED(48)  // get_DocumentTitle
    ZORALT_WEBVIEW2_UNUSED(49)  // AddHostObjectToScript
    ZORALT_WEBVIEW2_UNUSED(50)  // RemoveHostObjectFromScript
    ZORALT_WEBVIEW2_UNUSED(51)  // OpenDevToolsWindow
    ZORALT_WEBVIEW2_UNUSED(52)  // add_ContainsFullScreenElementChanged
    ZORALT_WEBVIEW2_UNUSED(53)  // remove_ContainsFullScreenElementChanged
    ZORALT_WEBVIEW2_UNUSED(54)  // get_ContainsFullScreenElement
    virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(WebResourceRequestedHandler* handler,
                                                               EventRegistrationToken* token) = 0;
    ZORALT_WEBVIEW2_UNUSED(56)  // remove_WebResourceRequested
    virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, WebResourceContext context) = 0;
    ZORALT_WEBVIEW2_UNUSED(58)  // RemoveWebResourceRequestedFilter
    ZORALT_WEBVIEW2_UNUSED(59)  // add_WindowCloseRequested
    ZORALT_WEBVIEW2_UNUSED(60)  // remove_WindowCloseRequested
};

#undef ZORALT_WEBVIEW2_UNUSED

// The installed runtime's own entry point, exported by EmbeddedBrowserWebView.dll: the
// environment for the runtime that library belongs to.
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(bool check_running_instance, int runtime_type,
                                                              LPCWSTR user_data_folder, IUnknown* options,
                                                              EnvironmentCompletedHandler* handler);
// The export name for CreateEnvironmentInternal above. When looked up in
// EmbeddedBrowserWebView.dll it must match the export exactly, and the pointer type fixes the
// argument order and calling convention.
inline constexpr const char* kCreateEnvironmentInternal = "CreateWebViewEnvironmentWithOptionsInternal";

// The loader's entry point, exported by a WebView2Loader.dll placed beside the program.
using CreateEnvironmentWithOptions = HRESULT(STDMETHODCALLTYPE*)(LPCWSTR browser_folder, LPCWSTR user_data_folder,
                                                                 IUnknown* options,
                                                                 EnvironmentCompletedHandler* handler);
// The export name matching CreateEnvironmentWithOptions. Unlike the internal entry, it takes the
// browser folder as its first argument in place of the two leading flag arguments.
inline constexpr const char* kCreateEnvironmentWithOptions = "CreateCoreWebView2EnvironmentWithOptions";

}  // namespace zoralt::webview2
