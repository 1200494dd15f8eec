// The secure-store plugin's commands over a store in memory: what is refused before the store is
// touched, and how store failures read. Run on both systems.
#include <gtest/gtest.h>

#include <map>

#include "plugins/secure_store/plugin.hpp"
#include "plugins/secure_store/rules.hpp"
#include "plugins/secure_store_caller.hpp"

namespace qav::plugins {
namespace {

// Remembers entries in memory and counts every call, so tests can see the store was not touched.
class FakeStore final : public CredentialStore {
public:
    // Each method counts the call before looking at failure, so even a failing call counts as
    // touching the store. A missing key gives an empty optional, not an error.
    std::expected<std::optional<std::string>, StoreError> get(const std::string& key) override {
        ++calls;
        if (failure) return std::unexpected(*failure);
        auto it = entries.find(key);
        return it == entries.end() ? std::optional<std::string>{} : std::optional<std::string>{it->second};
    }
    std::expected<void, StoreError> set(const std::string& key, const std::string& value) override {
        ++calls;
        if (failure) return std::unexpected(*failure);
        entries[key] = value;
        return {};
    }
    std::expected<void, StoreError> remove(const std::string& key) override {
        ++calls;
        if (failure) return std::unexpected(*failure);
        entries.erase(key);
        return {};
    }
    // Reports the same limit the rules use, so the plugin's length check here matches the one on
    // real backends.
    std::size_t max_value_utf16_bytes() const override { return credential_value_limit; }

    std::map<std::string, std::string> entries;
    // When set, every method fails with this error and changes nothing.
    std::optional<StoreError> failure;
    int calls = 0;
};

// All four commands must exist under these names and be marked to run on the main thread.
TEST(SecureStorePlugin, AllFourCommandsRunOnTheMainThread) {
    auto plugin = make_secure_store(std::make_shared<FakeStore>());
    EXPECT_EQ(plugin->name(), "secure-store");
    for (const char* name : {"available", "get", "set", "delete"}) {
        const shell::Command* command = plugin->commands().find(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->runs_on, shell::RunsOn::main_thread) << name;
    }
}

TEST(SecureStorePlugin, BadKeysAndLongValuesNeverReachTheStore) {
    auto store = std::make_shared<FakeStore>();
    Caller caller(make_secure_store(store));
    // Empty, 65 characters, a dot, a space and non-ASCII letters each break the key rules, and all
    // three commands refuse each of them with "bad key".
    for (std::string key : {std::string(), std::string(65, 'k'), std::string("a.b"), std::string("a b"),
                            std::string("\xC3\xA9t\xC3\xA9")}) {
        EXPECT_EQ(caller.error("get", {{"key", key}}), "bad key");
        EXPECT_EQ(caller.error("set", {{"key", key}, {"value", "v"}}), "bad key");
        EXPECT_EQ(caller.error("delete", {{"key", key}}), "bad key");
    }
    // 1281 ASCII characters take 2562 bytes in UTF-16, over the limit of 2560, so the value is
    // refused before the store sees it.
    EXPECT_EQ(caller.error("set", {{"key", "session"}, {"value", std::string(1281, 'v')}}),
              "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    // Zero calls proves that none of the checks above reached the store.
    EXPECT_EQ(store->calls, 0);
}

TEST(SecureStorePlugin, ArgumentsAreCheckedBeforeTheKeyRules) {
    auto store = std::make_shared<FakeStore>();
    Caller caller(make_secure_store(store));
    EXPECT_EQ(caller.error("get", Json::object()),
              "invalid args `key` for command `get`: command get missing required key key");
    // The key "a.b" breaks the key rules, yet the missing value is reported, so the shape of the
    // arguments is checked first.
    EXPECT_EQ(caller.error("set", {{"key", "a.b"}}),
              "invalid args `value` for command `set`: command set missing required key value");
    // A number where a string is expected is a type error from argument parsing.
    EXPECT_NE(caller.error("set", {{"key", "session"}, {"value", 5}}).find("invalid type: integer `5`"),
              std::string::npos);
    EXPECT_EQ(store->calls, 0);
    EXPECT_EQ(caller.ok("available", Json::object()), Json(true));
}

TEST(SecureStorePlugin, StoreFailuresReadAsTheirMessages) {
    auto store = std::make_shared<FakeStore>();
    Caller caller(make_secure_store(store));
    // Each failure kind has its own fixed prefix, followed by the store's message.
    store->failure = StoreError{StoreError::Kind::unreachable, "no bus"};
    EXPECT_EQ(caller.error("get", {{"key", "session"}}), "Couldn't access platform secure storage: no bus");
    store->failure = StoreError{StoreError::Kind::failure, "disk on fire"};
    // The same failure reads alike for set and for delete.
    EXPECT_EQ(caller.error("set", {{"key", "session"}, {"value", "v"}}), "Platform secure storage failure: disk on fire");
    EXPECT_EQ(caller.error("delete", {{"key", "session"}}), "Platform secure storage failure: disk on fire");
    // not_text carries no message; its text is fixed.
    store->failure = StoreError{StoreError::Kind::not_text, {}};
    EXPECT_EQ(caller.error("get", {{"key", "session"}}), "Data is not UTF-8 encoded");
}

}  // namespace
}  // namespace qav::plugins
