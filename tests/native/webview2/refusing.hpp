/*
 * Gives the tests one base type per WebView2 COM interface that the shell touches: the web view,
 * its environment, web resource requests with their headers and responses, deferrals, navigation,
 * new-window and script-dialog event arguments, and context menus. Each method declared here
 * answers E_NOTIMPL and writes nothing to its out parameters. Test types derive from these and
 * override only the calls that the code under test makes. Any other call therefore comes back as a
 * failed HRESULT instead of a crash or a silent success. The types share no state and need no
 * order of calls.
 */
#pragma once
// Stand-ins of the WebView2 interfaces the shell uses, on the SDK's own definitions: every method
// refuses with E_NOTIMPL, and the tests' stand-ins (stand_in.hpp) override what the backend calls.
// Never part of the product. Written out once from the SDK's header; a newer SDK that adds methods
// to these interfaces (it adds new interfaces instead) would show here as a compile error.
#include "shell/webview2/com.hpp"

namespace qav::webview2_test {

// ICoreWebView2: every method E_NOTIMPL.
struct RefusingWebView : qav::shell::webview2::Unknown<ICoreWebView2, IID_ICoreWebView2> {
    // Every method is marked override, so a signature that drifts from the SDK's (a renamed method
    // or a changed parameter type) stops the build. The base interface fixes the vtable order, so
    // the order of these declarations does not matter. QueryInterface, AddRef and Release are not
    // declared in any of these types.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR *) override { return E_NOTIMPL; }
    // When Navigate or NavigateToString refuse, a test that only checks policy sees E_NOTIMPL if
    // the code under test tries to load a page itself.
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override { return E_NOTIMPL; }
    // The SDK raises NavigationStarting for the top document and FrameNavigationStarting for inner
    // frames, with the same handler and argument types. This fits the policy test's expectation of
    // two navigation handlers. A refused add_ leaves its EventRegistrationToken unwritten, so a
    // caller that keeps the token for a later remove_ must not use it after a failure.
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override { return E_NOTIMPL; }
    // ScriptDialogOpening is where the page's alert, confirm, prompt and beforeunload reach the
    // host. The script dialog test drives all four kinds through this event.
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override { return E_NOTIMPL; }
    // AddScriptToExecuteOnDocumentCreated reports its id through a completion handler. When the
    // call is refused, the handler is never invoked, so code that waits on it sees only the
    // returned failure.
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override { return E_NOTIMPL; }
    // ExecuteScript and CapturePreview also finish through completion handlers, and when refused
    // here those handlers are never called.
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream *, ICoreWebView2CapturePreviewCompletedHandler *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reload(void) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32 *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoBack(void) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GoForward(void) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop(void) override { return E_NOTIMPL; }
    // NewWindowRequested is raised for window.open and for links that target a new window. The
    // policy test looks for a handler on this event.
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow(void) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL *) override { return E_NOTIMPL; }
    // WebResourceRequested is raised only for requests that match a filter added through
    // AddWebResourceRequestedFilter. Registering the handler alone brings in no requests.
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override { return E_NOTIMPL; }
    // In C++ the top-level const on both parameters does not change the function type, so these
    // still override the SDK's declarations. The schemes test expects two filters, one per custom
    // scheme, and each one covers every resource context.
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override { return E_NOTIMPL; }
};

// ICoreWebView2Environment: every method E_NOTIMPL.
struct RefusingEnvironment : qav::shell::webview2::Unknown<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
    // CreateCoreWebView2Controller delivers its controller only through the completion handler,
    // and a refused call returns without invoking it.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler *) override { return E_NOTIMPL; }
    // In the SDK, this call is how a host makes a response object: from a content stream, an
    // integer status code, a reason phrase and header text. The schemes fixture hands its
    // environment to the scheme handler for this reason, so a derived test environment must
    // override it before any answer can appear.
    HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream *, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }
};

// ICoreWebView2WebResourceRequestedEventArgs: every method E_NOTIMPL.
struct RefusingWebResourceRequestedEventArgs : qav::shell::webview2::Unknown<ICoreWebView2WebResourceRequestedEventArgs, IID_ICoreWebView2WebResourceRequestedEventArgs> {
    // A handler answers either by passing its own response to put_Response, or by taking a
    // deferral and answering after it returns. The bridge tests see no answer until the command
    // replies.
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override { return E_NOTIMPL; }
    // The resource context says which kind of load the request came from (document, script, fetch
    // and so on), out of the contexts the filter covered.
    HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT *) override { return E_NOTIMPL; }
};

// ICoreWebView2WebResourceRequest: every method E_NOTIMPL.
struct RefusingWebResourceRequest : qav::shell::webview2::Unknown<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
    // By the SDK's convention, strings returned through LPWSTR out parameters are freed by the
    // caller with CoTaskMemFree. A refused call writes no pointer, so there is nothing to free.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override { return E_NOTIMPL; }
    // The body comes as an IStream that the SDK leaves null when a request has no content. The
    // schemes test tells a missing body apart from an empty one.
    HRESULT STDMETHODCALLTYPE get_Content(IStream **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream *) override { return E_NOTIMPL; }
    // Headers live in a separate object, so reading one header takes two calls: get_Headers, then
    // GetHeader on the object it returns.
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders **) override { return E_NOTIMPL; }
};

// ICoreWebView2HttpRequestHeaders: every method E_NOTIMPL.
struct RefusingHttpRequestHeaders : qav::shell::webview2::Unknown<ICoreWebView2HttpRequestHeaders, IID_ICoreWebView2HttpRequestHeaders> {
    // GetHeader returns one value for a name, and GetHeaders iterates over every value that shares
    // the name. Contains reports only whether the header is present.
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR, LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Contains(LPCWSTR, BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator **) override { return E_NOTIMPL; }
};

// ICoreWebView2WebResourceResponse: every method E_NOTIMPL.
struct RefusingWebResourceResponse : qav::shell::webview2::Unknown<ICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
    // After creation, content, status and reason phrase can each be read and replaced. Headers are
    // changed through the object that get_Headers returns, not by a setter here.
    HRESULT STDMETHODCALLTYPE get_Content(IStream **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Content(IStream *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders **) override { return E_NOTIMPL; }
    // The status is a plain int, the same type that CreateWebResourceResponse takes.
    HRESULT STDMETHODCALLTYPE get_StatusCode(int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_StatusCode(int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override { return E_NOTIMPL; }
};

// ICoreWebView2Deferral: every method E_NOTIMPL.
struct RefusingDeferral : qav::shell::webview2::Unknown<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
    // Complete is the only call that ends a deferral. The script dialog and bridge tests count
    // these calls and expect exactly one per event, none before the answer is ready.
    HRESULT STDMETHODCALLTYPE Complete(void) override { return E_NOTIMPL; }
};

// ICoreWebView2NavigationStartingEventArgs: every method E_NOTIMPL.
struct RefusingNavigationStartingEventArgs : qav::shell::webview2::Unknown<ICoreWebView2NavigationStartingEventArgs, IID_ICoreWebView2NavigationStartingEventArgs> {
    // In the SDK a handler stops a navigation by setting Cancel to TRUE, usually after reading the
    // URI. The policy test checks that outcome through a cancelled flag on each case.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL) override { return E_NOTIMPL; }
    // NavigationId stays the same across the redirects of one navigation, so a handler can tie its
    // events together.
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64 *) override { return E_NOTIMPL; }
};

// ICoreWebView2NewWindowRequestedEventArgs: every method E_NOTIMPL.
struct RefusingNewWindowRequestedEventArgs : qav::shell::webview2::Unknown<ICoreWebView2NewWindowRequestedEventArgs, IID_ICoreWebView2NewWindowRequestedEventArgs> {
    // Setting Handled to TRUE without giving a NewWindow tells the SDK to open no window at all.
    // The policy test checks exactly that pair.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2 *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2 **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL *) override { return E_NOTIMPL; }
    // A deferral here would let a host supply the new window after its handler has returned.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures **) override { return E_NOTIMPL; }
};

// ICoreWebView2ScriptDialogOpeningEventArgs: every method E_NOTIMPL.
struct RefusingScriptDialogOpeningEventArgs : qav::shell::webview2::Unknown<ICoreWebView2ScriptDialogOpeningEventArgs, IID_ICoreWebView2ScriptDialogOpeningEventArgs> {
    // Kind tells which of the four dialog kinds opened, and Message holds the page's text. The
    // dialog test sends each kind with the same text.
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Message(LPWSTR *) override { return E_NOTIMPL; }
    // In the SDK, a dialog counts as accepted only if Accept is called, and otherwise it ends as
    // declined. This fits the test's alert and prompt cases ending with accepted false.
    HRESULT STDMETHODCALLTYPE Accept(void) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR *) override { return E_NOTIMPL; }
    // ResultText is the value a prompt returns when accepted, and DefaultText is the page's
    // suggested value.
    HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR) override { return E_NOTIMPL; }
    // The dialog test expects this deferral to be taken inside the handler and completed only
    // after the shell's dialog has answered.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override { return E_NOTIMPL; }
};

// ICoreWebView2ContextMenuItem: every method E_NOTIMPL.
struct RefusingContextMenuItem : qav::shell::webview2::Unknown<ICoreWebView2ContextMenuItem, IID_ICoreWebView2ContextMenuItem> {
    // An item exposes its name, label, command id, shortcut text, icon stream, kind and children.
    // Of these, only the enabled and checked states have setters.
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Label(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_CommandId(INT32 *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ShortcutKeyDescription(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Icon(IStream **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsEnabled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsEnabled(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IsChecked(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IsChecked(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Children(ICoreWebView2ContextMenuItemCollection **) override { return E_NOTIMPL; }
    // In the SDK, CustomItemSelected fires only for items that the host created itself.
    HRESULT STDMETHODCALLTYPE add_CustomItemSelected(ICoreWebView2CustomItemSelectedEventHandler *, EventRegistrationToken *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE remove_CustomItemSelected(EventRegistrationToken) override { return E_NOTIMPL; }
};

// ICoreWebView2ContextMenuItemCollection: every method E_NOTIMPL.
struct RefusingContextMenuItemCollection : qav::shell::webview2::Unknown<ICoreWebView2ContextMenuItemCollection, IID_ICoreWebView2ContextMenuItemCollection> {
    // The collection is addressed by index: count, read, remove and insert at a position. Editing
    // a menu therefore means walking indices, and removing an item shifts every later item down by
    // one.
    HRESULT STDMETHODCALLTYPE get_Count(UINT32 *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32, ICoreWebView2ContextMenuItem **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32, ICoreWebView2ContextMenuItem *) override { return E_NOTIMPL; }
};

// ICoreWebView2ContextMenuRequestedEventArgs: every method E_NOTIMPL.
struct RefusingContextMenuRequestedEventArgs : qav::shell::webview2::Unknown<ICoreWebView2ContextMenuRequestedEventArgs, IID_ICoreWebView2ContextMenuRequestedEventArgs> {
    // A host that draws the menu itself sets Handled and reports the chosen item through
    // SelectedCommandId. Location is measured from the web view's upper left corner.
    HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ContextMenuTarget(ICoreWebView2ContextMenuTarget **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Location(POINT *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_SelectedCommandId(INT32 *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral **) override { return E_NOTIMPL; }
};

}  // namespace qav::webview2_test
