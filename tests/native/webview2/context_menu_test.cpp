// The runtime's right-click menu: only editing and copying stay (and the inspector in test builds),
// by the entries' unlocalized names; a menu with nothing left is not shown.
#include "shell/webview2/context_menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webview2/stand_in.hpp"

namespace qav::webview2_test {
namespace {

// Item treats an empty name as a separator, reporting the name "separator" and the separator kind.
constexpr const wchar_t* separator = L"";  // stands for a separator in the lists below

// Answers only name and kind; every other call is left to RefusingContextMenuItem.
struct Item : RefusingContextMenuItem {
    using Interface = ICoreWebView2ContextMenuItem;
    std::wstring name;
    explicit Item(std::wstring n) : name(std::move(n)) {}
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* out) override { return co_copy(name.empty() ? L"separator" : name, out); }
    HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* out) override {
        *out = name.empty() ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
        return S_OK;
    }
};

// `names` is kept at the same indexes as `items`, so after trimming the test reads what is left
// from `names` without asking the items.
struct Items : RefusingContextMenuItemCollection {
    using Interface = ICoreWebView2ContextMenuItemCollection;
    std::vector<Com<ICoreWebView2ContextMenuItem>> items;
    std::vector<std::wstring> names;
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* out) override {
        *out = static_cast<UINT32>(items.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 i, ICoreWebView2ContextMenuItem** out) override {
        // An index out of range returns E_INVALIDARG before either vector is touched.
        if (i >= items.size()) return E_INVALIDARG;
        *out = items[i].get();
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 i) override {
        if (i >= items.size()) return E_INVALIDARG;
        // Erasing shifts the later entries down by one, so both vectors erase the same index to
        // stay in step.
        items.erase(items.begin() + i);
        names.erase(names.begin() + i);
        return S_OK;
    }
};

struct MenuArgs : RefusingContextMenuRequestedEventArgs {
    using Interface = ICoreWebView2ContextMenuRequestedEventArgs;
    Com<ICoreWebView2ContextMenuItemCollection> items;
    // Stays FALSE unless trim_context_menu sets it, so the test sees whether the menu was
    // suppressed.
    BOOL handled = FALSE;
    HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** out) override {
        *out = items.get();
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value;
        return S_OK;
    }
};

struct Case {
    const char* what;
    std::vector<std::wstring> offered;
    // Whether trim_context_menu is told to keep inspectElement, as in test builds.
    bool keep_inspector;
    // The names expected to remain, in order. The text-field case shows separators at either end
    // and in runs are dropped: only cut, copy, paste, one separator and selectAll remain.
    std::vector<std::wstring> left;
};

TEST(ContextMenu, KeepsOnlyEditingCopyingAndTheTestBuildsInspector) {
    const Case cases[] = {
        {"the page", {L"back", L"forward", L"reload", separator, L"saveAs", L"print", separator, L"inspectElement"}, false, {}},
        {"a text field",
         {L"emoji", separator, L"undo", L"redo", separator, L"cut", L"copy", L"paste", L"pasteAndMatchStyle", separator,
          L"selectAll", separator, L"spellCheck", separator, L"inspectElement"},
         false,
         {L"cut", L"copy", L"paste", separator, L"selectAll"}},
        {"a selection", {L"copy", separator, L"print", separator, L"inspectElement"}, false, {L"copy"}},
        {"a link", {L"openLinkInNewWindow", L"saveLinkAs", L"copyLinkLocation", separator, L"inspectElement"}, false,
         {L"copyLinkLocation"}},
        {"the page in a test build", {L"reload", separator, L"inspectElement"}, true, {L"inspectElement"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `items` fills and reads the collection; `held_items` is the reference handed to the
        // event arguments.
        auto [items, held_items] = make<Items>();
        for (const auto& name : c.offered) {
            items->items.push_back(Com<ICoreWebView2ContextMenuItem>(new Item(name)));
            items->names.push_back(name);
        }
        auto [args, held_args] = make<MenuArgs>();
        args->items = held_items;
        EXPECT_EQ(shell::webview2::trim_context_menu(args, c.keep_inspector), S_OK);
        EXPECT_EQ(items->names, c.left);
        // Handled is expected to be TRUE exactly when every entry was removed.
        EXPECT_EQ(args->handled, c.left.empty() ? TRUE : FALSE);  // nothing left: no menu at all
    }
}

}  // namespace
}  // namespace qav::webview2_test
