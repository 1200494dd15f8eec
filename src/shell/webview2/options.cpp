/*
 * Builds the options object that WebView2 environment creation reads: a hand-written COM object
 * carrying extra browser arguments and a list of custom scheme registrations. make_options wraps
 * each SchemeRegistration in a Scheme object. A Scheme reports its name and allowed origins, and
 * answers TRUE for secure and for authority. Options keeps these Schemes as counted references and
 * hands out a newly allocated array of them whenever the runtime asks. Every setter except the
 * browser arguments refuses with E_NOTIMPL, so the schemes are fixed once make_options returns.
 */
#include "shell/webview2/options.hpp"

namespace qav::shell::webview2 {
namespace {

class Scheme final : public Unknown<ICoreWebView2CustomSchemeRegistration, IID_ICoreWebView2CustomSchemeRegistration> {
public:
    explicit Scheme(SchemeRegistration registration) : r_(std::move(registration)) {}

    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return co_copy(r_.name, name); }
    // Always TRUE, and the setter refuses, so every registered scheme is a secure context whatever
    // a caller tries to set.
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override { return give(TRUE, value); }
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override { return give(TRUE, value); }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_NOTIMPL; }

    // The outputs are zeroed before any work, so a caller sees 0 and null both for no origins and
    // after any failure. Each origin is copied separately into a CoTaskMemAlloc array. If copy i
    // fails, copies 0 to i-1 and the array are freed before that copy's error is returned.
    // Example: with two origins and a failing second copy, the first string and the array are
    // freed and count stays 0.
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
        if (count == nullptr || origins == nullptr) return E_POINTER;
        *count = 0;
        *origins = nullptr;
        if (r_.allowed_origins.empty()) return S_OK;
        auto* list = static_cast<LPWSTR*>(::CoTaskMemAlloc(r_.allowed_origins.size() * sizeof(LPWSTR)));
        if (list == nullptr) return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < r_.allowed_origins.size(); ++i) {
            if (HRESULT result = co_copy(r_.allowed_origins[i], &list[i]); FAILED(result)) {
                for (std::size_t j = 0; j < i; ++j) ::CoTaskMemFree(list[j]);
                ::CoTaskMemFree(list);
                return result;
            }
        }
        *count = static_cast<UINT32>(r_.allowed_origins.size());
        *origins = list;
        return S_OK;
    }

private:
    // Writes a fixed BOOL answer, and gives E_POINTER for a null out so no getter writes through
    // null.
    static HRESULT give(BOOL value, BOOL* out) {
        if (out == nullptr) return E_POINTER;
        *out = value;
        return S_OK;
    }
    SchemeRegistration r_;
};

// Offers ICoreWebView2EnvironmentOptions and, for the schemes, ICoreWebView2EnvironmentOptions4; the
// runtime asks for the other versions and takes their defaults when refused.
class Options final : public ICoreWebView2EnvironmentOptions, public ICoreWebView2EnvironmentOptions4 {
public:
    // Each registration is moved into its own Scheme held in schemes_, so the list keeps the order
    // given to make_options.
    Options(std::wstring arguments, std::vector<SchemeRegistration> schemes) : arguments_(std::move(arguments)) {
        for (auto& scheme : schemes) schemes_.emplace_back(new Scheme(std::move(scheme)));
    }

    // IUnknown is answered with the first base, so every query for IUnknown returns the same
    // pointer, as COM identity requires. Any other interface leaves out null and gives
    // E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(asked, IID_IUnknown) || IsEqualIID(asked, IID_ICoreWebView2EnvironmentOptions))
            *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
        else if (IsEqualIID(asked, IID_ICoreWebView2EnvironmentOptions4))
            *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
        else
            return E_NOINTERFACE;
        // The returned pointer carries its own reference, which the caller releases.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    // The object deletes itself when the last Release brings the count to zero, so no member may
    // be touched after that.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return co_copy(arguments_, value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        // A null argument clears the arguments rather than failing.
        arguments_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return co_copy(L"", value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
    // Empty: any installed runtime will do; what the shell uses is in every runtime since 2023.
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return co_copy(L"", value); }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_NOTIMPL; }
    // Single sign-on with the OS account is reported as off, and the setter refuses to turn it on.
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) return E_POINTER;
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_NOTIMPL; }

    // The array is new on each call; the caller owns it and one reference per entry, since each
    // entry is AddRef'd. With no schemes, CoTaskMemAlloc(0) may return null or a block; null is
    // accepted in that case, and the caller gets count 0.
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
                                                           ICoreWebView2CustomSchemeRegistration*** out) override {
        if (count == nullptr || out == nullptr) return E_POINTER;
        auto* list = static_cast<ICoreWebView2CustomSchemeRegistration**>(
            ::CoTaskMemAlloc(schemes_.size() * sizeof(ICoreWebView2CustomSchemeRegistration*)));
        if (list == nullptr && !schemes_.empty()) return E_OUTOFMEMORY;
        for (std::size_t i = 0; i < schemes_.size(); ++i) {
            list[i] = schemes_[i].get();
            list[i]->AddRef();
        }
        *count = static_cast<UINT32>(schemes_.size());
        *out = list;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
        return E_NOTIMPL;
    }

private:
    // Starts at 1 for the creator's reference, which make_options hands to the returned Com.
    std::atomic<ULONG> count_{1};
    std::wstring arguments_;
    std::vector<Com<ICoreWebView2CustomSchemeRegistration>> schemes_;
};

}  // namespace

Com<ICoreWebView2EnvironmentOptions> make_options(std::wstring browser_arguments, std::vector<SchemeRegistration> schemes) {
    return Com<ICoreWebView2EnvironmentOptions>(new Options(std::move(browser_arguments), std::move(schemes)));
}

}  // namespace qav::shell::webview2
