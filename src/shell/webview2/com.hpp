#pragma once
// The little COM the backend needs, without WRL (mingw has none): an owning interface pointer, event
// handlers made from lambdas, and strings the runtime allocates.
#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include <objbase.h>

#include <WebView2.h>

namespace qav::shell::webview2 {

// Owns one reference to an interface.
template <typename T>
class Com {
public:
    Com() = default;
    explicit Com(T* owned) : p_(owned) {}  // takes over a reference
    Com(const Com& other) : p_(other.p_) {
        if (p_) p_->AddRef();
    }
    Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Com& operator=(Com other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Com() {
        if (p_) p_->Release();
    }
    static Com share(T* borrowed) {
        if (borrowed) borrowed->AddRef();
        return Com(borrowed);
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        *this = Com();
        return &p_;
    }
    // Another interface of the same object, or an empty pointer when it has none.
    template <typename U>
    Com<U> as(const IID& iid) const {
        Com<U> other;
        if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(other.put()));
        return other;
    }

private:
    T* p_ = nullptr;
};

// IUnknown for an object of ours that offers one interface besides IUnknown.
template <typename Interface, const IID& iid>
class Unknown : public Interface {
public:
    virtual ~Unknown() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (IsEqualIID(asked, iid) || IsEqualIID(asked, IID_IUnknown)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --count_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> count_{1};
};

// An event or completion handler from a function: Handler<ICoreWebView2…Handler, IID_…, Args…>::make(f).
template <typename Interface, const IID& iid, typename... Args>
class Handler final : public Unknown<Interface, iid> {
public:
    using Function = std::function<HRESULT(Args...)>;
    static Com<Interface> make(Function f) { return Com<Interface>(new Handler(std::move(f))); }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

private:
    explicit Handler(Function f) : f_(std::move(f)) {}
    Function f_;
};

// A string the runtime allocated, freed with CoTaskMemFree.
class CoString {
public:
    CoString() = default;
    CoString(const CoString&) = delete;
    CoString& operator=(const CoString&) = delete;
    ~CoString() { ::CoTaskMemFree(p_); }
    LPWSTR* put() { return &p_; }
    std::wstring_view view() const { return p_ ? std::wstring_view(p_) : std::wstring_view(); }

private:
    LPWSTR p_ = nullptr;
};

// A copy the runtime may free with CoTaskMemFree, as getters of strings must hand out.
inline HRESULT co_copy(std::wstring_view text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    auto* copy = static_cast<wchar_t*>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    text.copy(copy, text.size());
    copy[text.size()] = L'\0';
    *out = copy;
    return S_OK;
}

}  // namespace qav::shell::webview2
