/*
 * Exposes a credential store to the page as four commands run on the main thread. Each command
 * that takes a key checks it against the shared rules before the store is called. Each store
 * failure reaches the page as the text from store_error_text, so backends only report a kind and a
 * detail.
 */
#include "plugins/secure_store/plugin.hpp"

#include "plugins/secure_store/rules.hpp"
#include "shell/command_kit.hpp"

namespace qav::plugins {
namespace {

using namespace shell::kit;

// Parses and validates the key; a bad key is refused before the store is touched.
std::expected<std::string, std::string> parse_key(const Args& args) {
    auto key = args.required<std::string>("key");
    if (!key) return std::unexpected(key.error());
    if (!valid_credential_key(*key)) return std::unexpected(std::string("bad key"));
    return std::move(*key);
}

class SecureStorePlugin final : public shell::Plugin {
public:
    explicit SecureStorePlugin(std::shared_ptr<CredentialStore> store) : store_(std::move(store)) {
        // Answers true without asking the store, so an unreachable store still reports as
        // available; the failure only shows on get, set or delete.
        table_.add_main("available", [](const Args&, Context&) -> Reply { return Json(true); });
        table_.add_main("get", [this](const Args& args, Context&) { return get(args); });
        table_.add_main("set", [this](const Args& args, Context&) { return set(args); });
        table_.add_main("delete", [this](const Args& args, Context&) { return remove(args); });
    }
    std::string_view name() const override { return "secure-store"; }
    const shell::CommandTable& commands() const override { return table_; }

private:
    Reply get(const Args& args) {
        auto key = parse_key(args);
        if (!key) return fail(key.error());
        auto value = store_->get(*key);
        if (!value) return fail(store_error_text(value.error()));
        // A missing entry reaches the page as null, which stays distinct from an empty stored
        // text, which comes back as "".
        return *value ? Json(**value) : Json(nullptr);
    }

    Reply set(const Args& args) {
        auto parsed = parse(args, required<std::string>("key"), required<std::string>("value"));
        if (!parsed) return fail(parsed.error());
        auto& [key, value] = *parsed;
        // Order matters: key first, then length against the backend's own limit, then the write,
        // so an oversized value never reaches the store.
        if (!valid_credential_key(key)) return fail("bad key");
        if (auto too_long = value_length_error(value, store_->max_value_utf16_bytes())) return fail(*too_long);
        if (auto stored = store_->set(key, value); !stored) return fail(store_error_text(stored.error()));
        return Json(nullptr);
    }

    Reply remove(const Args& args) {
        auto key = parse_key(args);
        if (!key) return fail(key.error());
        if (auto removed = store_->remove(*key); !removed) return fail(store_error_text(removed.error()));
        return Json(nullptr);
    }

    std::shared_ptr<CredentialStore> store_;
    shell::CommandTable table_;
};

}  // namespace

std::shared_ptr<shell::Plugin> make_secure_store(std::shared_ptr<CredentialStore> store) {
    return std::make_shared<SecureStorePlugin>(std::move(store));
}

std::shared_ptr<shell::Plugin> make_secure_store(std::string service) {
    // Converts the backend's unique_ptr into the shared_ptr the other overload takes; the service
    // names every entry the backend reads and writes.
    return make_secure_store(std::shared_ptr<CredentialStore>(make_platform_credential_store(std::move(service))));
}

}  // namespace qav::plugins
