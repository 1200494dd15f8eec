#pragma once
// The operating system's credential store as the secure-store plugin sees it: one secret text per
// key, under the application's identifier. Each platform supplies one backend file, chosen by CMake.
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qav::plugins {

struct StoreError {
    enum class Kind {
        unreachable,  // no credential store to talk to (no bus, no service, locked or missing keyring)
        not_text,     // the stored secret is not valid UTF-8 / UTF-16 text
        failure,      // anything else the store reported
    };
    Kind kind;
    std::string detail;  // the store's own message; never holds the secret
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored text, or nullopt when nothing is stored under the key.
    virtual std::expected<std::optional<std::string>, StoreError> get(const std::string& key) = 0;
    // Creates the entry or replaces its value.
    virtual std::expected<void, StoreError> set(const std::string& key, const std::string& value) = 0;
    // Removes the entry; a key with no entry is not an error.
    virtual std::expected<void, StoreError> remove(const std::string& key) = 0;

    // The largest value the store accepts, counted in bytes of its UTF-16 form.
    virtual std::size_t max_value_utf16_bytes() const = 0;
};

// The credential store of the platform this executable is built for, addressing entries by
// service = `service` (the application identifier) and user = the key.
std::unique_ptr<CredentialStore> make_platform_credential_store(std::string service);

}  // namespace qav::plugins
