// The secure-store plugin: its commands, how store failures read, and the libsecret backend
// against a real Secret Service (run under dbus-run-session with an unlocked gnome-keyring-daemon).
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <map>

#include "plugins/secure_store/plugin.hpp"
#include "plugins/secure_store/rules.hpp"
#include "shell/dialogs.hpp"
#include "shell/grant.hpp"
#include "shell/runtime.hpp"
#include "shell/state.hpp"

namespace qav::plugins {
namespace {

using shell::Json;

class NoDialogs final : public shell::DialogService {
public:
    void open(shell::OpenDialog, shell::Done<shell::OpenResult> done) override { done(std::nullopt); }
    void save(shell::SaveDialog, shell::Done<shell::SaveResult> done) override { done(std::nullopt); }
    void message(std::string, std::string, shell::Done<bool> closed) override { closed(true); }
    void ask(std::string, std::string, shell::Done<bool> done) override { done(false); }
};

// Calls the plugin's commands the way the bridge does.
class Caller {
public:
    explicit Caller(std::shared_ptr<shell::Plugin> plugin) : plugin_(std::move(plugin)) {}

    shell::Reply call(const std::string& command, Json args) {
        const shell::Command* found = plugin_->commands().find(command);
        if (!found) return shell::fail("no command " + command);
        shell::Context context{state_, runtime_, dialogs_, grant_};
        return found->main(shell::Args(command, std::move(args)), context);
    }

    // The JSON value of a call that must succeed.
    Json ok(const std::string& command, Json args) {
        auto reply = call(command, std::move(args));
        if (!reply) {
            ADD_FAILURE() << command << " failed: " << reply.error();
            return Json();
        }
        return std::get<Json>(*reply);
    }

    // The failure text of a call that must fail.
    std::string error(const std::string& command, Json args) {
        auto reply = call(command, std::move(args));
        if (reply) {
            ADD_FAILURE() << command << " succeeded";
            return {};
        }
        return reply.error();
    }

    std::shared_ptr<shell::Plugin> plugin_;
    shell::StateRegistry state_;
    shell::Runtime runtime_{1, 1};
    NoDialogs dialogs_;
    shell::Grant grant_;
};

// Remembers entries in memory and counts every call, so tests can see the store was not touched.
class FakeStore final : public CredentialStore {
public:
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
    std::size_t max_value_utf16_bytes() const override { return credential_value_limit; }

    std::map<std::string, std::string> entries;
    std::optional<StoreError> failure;
    int calls = 0;
};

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
    for (std::string key : {std::string(), std::string(65, 'k'), std::string("a.b"), std::string("a b"),
                            std::string("\xC3\xA9t\xC3\xA9")}) {
        EXPECT_EQ(caller.error("get", {{"key", key}}), "bad key");
        EXPECT_EQ(caller.error("set", {{"key", key}, {"value", "v"}}), "bad key");
        EXPECT_EQ(caller.error("delete", {{"key", key}}), "bad key");
    }
    EXPECT_EQ(caller.error("set", {{"key", "session"}, {"value", std::string(1281, 'v')}}),
              "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    EXPECT_EQ(store->calls, 0);
}

TEST(SecureStorePlugin, ArgumentsAreCheckedBeforeTheKeyRules) {
    auto store = std::make_shared<FakeStore>();
    Caller caller(make_secure_store(store));
    EXPECT_EQ(caller.error("get", Json::object()),
              "invalid args `key` for command `get`: command get missing required key key");
    EXPECT_EQ(caller.error("set", {{"key", "a.b"}}),
              "invalid args `value` for command `set`: command set missing required key value");
    EXPECT_NE(caller.error("set", {{"key", "session"}, {"value", 5}}).find("invalid type: integer `5`"),
              std::string::npos);
    EXPECT_EQ(store->calls, 0);
    EXPECT_EQ(caller.ok("available", Json::object()), Json(true));
}

TEST(SecureStorePlugin, StoreFailuresReadAsTheirMessages) {
    auto store = std::make_shared<FakeStore>();
    Caller caller(make_secure_store(store));
    store->failure = StoreError{StoreError::Kind::unreachable, "no bus"};
    EXPECT_EQ(caller.error("get", {{"key", "session"}}), "Couldn't access platform secure storage: no bus");
    store->failure = StoreError{StoreError::Kind::failure, "disk on fire"};
    EXPECT_EQ(caller.error("set", {{"key", "session"}, {"value", "v"}}), "Platform secure storage failure: disk on fire");
    EXPECT_EQ(caller.error("delete", {{"key", "session"}}), "Platform secure storage failure: disk on fire");
    store->failure = StoreError{StoreError::Kind::not_text, {}};
    EXPECT_EQ(caller.error("get", {{"key", "session"}}), "Data is not UTF-8 encoded");
}

// The real backend, under a service name of its own so a developer's keyring is never touched.
class SecretServiceStore : public ::testing::Test {
protected:
    SecretServiceStore()
        : service_("net.qav.desktop.test-" + std::to_string(getpid())),
          caller_(make_secure_store(service_)) {}
    ~SecretServiceStore() override {
        for (const char* key : {"session", "k", "long", "raw"}) (void)caller_.call("delete", {{"key", key}});
    }
    std::string service_;
    Caller caller_;
};

TEST_F(SecretServiceStore, SetThenGetKeepsNonAsciiText) {
    const std::string text = "{\"node\":\"https://n\\u00f6de.example\",\"user\":\"J\xC3\xBCrgen \xE2\x82\xAC\xF0\x9F\x94\x91\"}";
    caller_.ok("set", {{"key", "session"}, {"value", text}});
    EXPECT_EQ(caller_.ok("get", {{"key", "session"}}), Json(text));
    caller_.ok("set", {{"key", "session"}, {"value", "second"}});
    EXPECT_EQ(caller_.ok("get", {{"key", "session"}}), Json("second"));
}

TEST_F(SecretServiceStore, TextHoldingNulCharactersComesBackWhole) {
    for (std::string text : {std::string("a\0b", 3), std::string("\0", 1), std::string("tail\0", 5)}) {
        caller_.ok("set", {{"key", "k"}, {"value", text}});
        EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(text)) << text.size();
    }
}

TEST_F(SecretServiceStore, MissingEntriesAreNullNotErrors) {
    EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(nullptr));
    EXPECT_EQ(caller_.ok("delete", {{"key", "k"}}), Json(nullptr));
    caller_.ok("set", {{"key", "k"}, {"value", ""}});
    EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(""));
    caller_.ok("delete", {{"key", "k"}});
    EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(nullptr));
}

TEST_F(SecretServiceStore, ValueOfTheLimitIsStoredAndOneMoreIsRefusedWithoutChange) {
    const std::string longest(1280, 'v');
    caller_.ok("set", {{"key", "long"}, {"value", longest}});
    EXPECT_EQ(caller_.ok("get", {{"key", "long"}}), Json(longest));
    EXPECT_NE(caller_.error("set", {{"key", "long"}, {"value", longest + "v"}}).find("platform limit of 2560"),
              std::string::npos);
    EXPECT_EQ(caller_.ok("get", {{"key", "long"}}), Json(longest));
}

// Written the way the store names its schema: after the service, so that "net.qav.desktop" keeps
// finding the entries it stored as "net.qav.desktop.Credential".
TEST_F(SecretServiceStore, SecretThatIsNotTextIsReported) {
    const std::string schema_name = service_ + ".Credential";
    const SecretSchema schema = {schema_name.c_str(), SECRET_SCHEMA_NONE,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    SecretValue* raw = secret_value_new("\xFF\xFE", 2, "application/octet-stream");
    GError* error = nullptr;
    secret_password_store_binary_sync(&schema, SECRET_COLLECTION_DEFAULT, "raw", raw, nullptr, &error, "service",
                                      service_.c_str(), "username", "raw", nullptr);
    secret_value_unref(raw);
    ASSERT_EQ(error, nullptr) << error->message;
    EXPECT_EQ(caller_.error("get", {{"key", "raw"}}), "Data is not UTF-8 encoded");
}

// libsecret keeps one connection per process, so the unreachable case runs in a fresh process.
TEST(SecretServiceUnreachable, EveryCommandSaysTheStoreCannotBeReached) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qav-test-bus", 1);
        unsetenv("DISPLAY");
        Caller caller(make_secure_store(std::string("net.qav.desktop.test")));
        std::cerr << "get: " << caller.error("get", {{"key", "session"}}) << "\n"
                  << "set: " << caller.error("set", {{"key", "session"}, {"value", "v"}}) << "\n"
                  << "delete: " << caller.error("delete", {{"key", "session"}}) << "\n"
                  << "available: " << caller.ok("available", Json::object()).dump() << "\n";
        std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "get: Couldn't access platform secure storage: .+\n"
                "set: Couldn't access platform secure storage: .+\n"
                "delete: Couldn't access platform secure storage: .+\n"
                "available: true");
}

}  // namespace
}  // namespace qav::plugins
