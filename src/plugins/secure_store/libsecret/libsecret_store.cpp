// The credential store on Linux: the freedesktop Secret Service through libsecret. Entries live in
// the default collection (the "login" keyring), found by the attributes service and username.
#include <libsecret/secret.h>

#include "platform/utf8.hpp"
#include "plugins/secure_store/credential_store.hpp"
#include "plugins/secure_store/rules.hpp"

namespace qav::plugins {
namespace {

// No bus, no Secret Service on it, or a keyring that is locked or missing all mean the same to the
// user: the store cannot be reached.
bool is_unreachable(const GError* error) {
    if (error->domain == G_IO_ERROR || error->domain == G_DBUS_ERROR) return true;
    return error->domain == SECRET_ERROR &&
           (error->code == SECRET_ERROR_IS_LOCKED || error->code == SECRET_ERROR_NO_SUCH_OBJECT);
}

StoreError take_error(GError* error) {
    StoreError out{is_unreachable(error) ? StoreError::Kind::unreachable : StoreError::Kind::failure,
                   error->message ? error->message : "unknown error"};
    g_error_free(error);
    return out;
}

class LibsecretStore final : public CredentialStore {
public:
    // The schema is named after the service, so entries stored under one application identifier are
    // never mistaken for another's; for "net.qav.desktop" it is the name entries always had.
    explicit LibsecretStore(std::string service)
        : service_(std::move(service)), schema_name_(service_ + ".Credential"),
          schema_{schema_name_.c_str(),
                  SECRET_SCHEMA_NONE,
                  {
                      {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                      {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                      {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                  },
                  0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr} {}
    LibsecretStore(const LibsecretStore&) = delete;
    LibsecretStore& operator=(const LibsecretStore&) = delete;

    std::expected<std::optional<std::string>, StoreError> get(const std::string& key) override {
        GError* error = nullptr;
        SecretValue* value = secret_password_lookup_binary_sync(&schema_, nullptr, &error, "service", service_.c_str(),
                                                                "username", key.c_str(), nullptr);
        if (error) return std::unexpected(take_error(error));
        if (!value) return std::optional<std::string>{};
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        std::string text(bytes, length);
        secret_value_unref(value);
        if (!platform::is_valid_utf8(text))  // unlike GLib's check, takes U+0000 as the text it is
            return std::unexpected(StoreError{StoreError::Kind::not_text, {}});
        return std::optional<std::string>{std::move(text)};
    }

    std::expected<void, StoreError> set(const std::string& key, const std::string& value) override {
        GError* error = nullptr;
        // The label is what keyring managers show; it names the entry like a Windows target would.
        std::string label = key + "." + service_;
        // Stored with its length: a text holding U+0000 must come back whole, not cut at it.
        SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
        secret_password_store_binary_sync(&schema_, SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr, &error,
                                          "service", service_.c_str(), "username", key.c_str(), nullptr);
        secret_value_unref(secret);
        if (error) return std::unexpected(take_error(error));
        return {};
    }

    std::expected<void, StoreError> remove(const std::string& key) override {
        GError* error = nullptr;
        // FALSE without an error means nothing matched, which is not a failure here.
        secret_password_clear_sync(&schema_, nullptr, &error, "service", service_.c_str(), "username", key.c_str(),
                                   nullptr);
        if (error) return std::unexpected(take_error(error));
        return {};
    }

    std::size_t max_value_utf16_bytes() const override { return credential_value_limit; }

private:
    std::string service_;
    std::string schema_name_;
    SecretSchema schema_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_platform_credential_store(std::string service) {
    return std::make_unique<LibsecretStore>(std::move(service));
}

}  // namespace qav::plugins
