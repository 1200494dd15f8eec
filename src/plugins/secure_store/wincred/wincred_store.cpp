// The credential store on Windows: generic credentials of the current user in Credential Manager.
// An entry's target name is "{key}.{service}", its user name the key, and its secret the value as
// UTF-16 (what Credential Manager shows and other Windows programs expect).
#include <windows.h>
#include <wincred.h>

#include "platform/os_error.hpp"
#include "platform/windows/wide.hpp"
#include "plugins/secure_store/credential_store.hpp"
#include "plugins/secure_store/rules.hpp"

namespace qav::plugins {
namespace {

StoreError store_error(DWORD code) {
    // Without a logon session (a service account, some remote sessions) there is no store at all.
    auto kind = code == ERROR_NO_SUCH_LOGON_SESSION ? StoreError::Kind::unreachable : StoreError::Kind::failure;
    return StoreError{kind, platform::os_error(static_cast<int>(code)).text()};
}

class WincredStore final : public CredentialStore {
public:
    explicit WincredStore(std::string service) : service_(std::move(service)) {}

    std::expected<std::optional<std::string>, StoreError> get(const std::string& key) override {
        PCREDENTIALW found = nullptr;
        if (!::CredReadW(target(key).c_str(), CRED_TYPE_GENERIC, 0, &found)) {
            DWORD code = ::GetLastError();
            if (code == ERROR_NOT_FOUND) return std::optional<std::string>{};
            return std::unexpected(store_error(code));
        }
        std::wstring value;
        bool whole_units = found->CredentialBlobSize % 2 == 0;
        if (whole_units)
            value.assign(reinterpret_cast<const wchar_t*>(found->CredentialBlob), found->CredentialBlobSize / 2);
        ::CredFree(found);
        std::string text;
        if (!whole_units || !platform::narrow_exact(value, text))
            return std::unexpected(StoreError{StoreError::Kind::not_text, {}});
        return std::optional<std::string>{std::move(text)};
    }

    std::expected<void, StoreError> set(const std::string& key, const std::string& value) override {
        std::wstring name = target(key), user = platform::widen(key), secret = platform::widen(value);
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = name.data();
        credential.UserName = user.data();
        credential.CredentialBlobSize = static_cast<DWORD>(secret.size() * sizeof(wchar_t));
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;  // kept across log-offs and restarts
        if (!::CredWriteW(&credential, 0)) return std::unexpected(store_error(::GetLastError()));
        return {};
    }

    std::expected<void, StoreError> remove(const std::string& key) override {
        if (::CredDeleteW(target(key).c_str(), CRED_TYPE_GENERIC, 0)) return {};
        DWORD code = ::GetLastError();
        if (code == ERROR_NOT_FOUND) return {};
        return std::unexpected(store_error(code));
    }

    std::size_t max_value_utf16_bytes() const override { return credential_value_limit; }

private:
    std::wstring target(const std::string& key) const { return platform::widen(key + "." + service_); }

    std::string service_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_platform_credential_store(std::string service) {
    return std::make_unique<WincredStore>(std::move(service));
}

}  // namespace qav::plugins
