// The secure-store plugin on the libsecret backend, against a real Secret Service (run under
// dbus-run-session with an unlocked gnome-keyring-daemon).
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "plugins/secure_store/plugin.hpp"
#include "plugins/secure_store/rules.hpp"
#include "plugins/secure_store_caller.hpp"

namespace qav::plugins {
namespace {

// The real backend, under a service name of its own so a developer's keyring is never touched.
class SecretServiceStore : public ::testing::Test {
protected:
    // The service name includes the process id, so runs in parallel never share entries, and
    // building the plugin from a name selects the real backend.
    SecretServiceStore()
        : service_("net.qav.desktop.test-" + std::to_string(getpid())),
          caller_(make_secure_store(service_)) {}
    ~SecretServiceStore() override {
        // Deletes every key these tests use and ignores the results, so no entry outlives its
        // test.
        for (const char* key : {"session", "k", "long", "raw"}) (void)caller_.call("delete", {{"key", key}});
    }
    std::string service_;
    Caller caller_;
};

TEST_F(SecretServiceStore, SetThenGetKeepsNonAsciiText) {
    // The value mixes JSON escapes with two-, three- and four-byte UTF-8 and must come back byte
    // for byte.
    const std::string text = "{\"node\":\"https://n\\u00f6de.example\",\"user\":\"J\xC3\xBCrgen \xE2\x82\xAC\xF0\x9F\x94\x91\"}";
    caller_.ok("set", {{"key", "session"}, {"value", text}});
    EXPECT_EQ(caller_.ok("get", {{"key", "session"}}), Json(text));
    // A second set replaces the first value.
    caller_.ok("set", {{"key", "session"}, {"value", "second"}});
    EXPECT_EQ(caller_.ok("get", {{"key", "session"}}), Json("second"));
}

TEST_F(SecretServiceStore, TextHoldingNulCharactersComesBackWhole) {
    // Values with a NUL in the middle, only a NUL, or a trailing NUL must come back at full
    // length, so the stored value cannot be cut at the first NUL.
    for (std::string text : {std::string("a\0b", 3), std::string("\0", 1), std::string("tail\0", 5)}) {
        caller_.ok("set", {{"key", "k"}, {"value", text}});
        EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(text)) << text.size();
    }
}

TEST_F(SecretServiceStore, MissingEntriesAreNullNotErrors) {
    // An absent entry gives null from get and from delete.
    EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(nullptr));
    EXPECT_EQ(caller_.ok("delete", {{"key", "k"}}), Json(nullptr));
    // An empty value is stored as an entry and stays distinct from an absent one.
    caller_.ok("set", {{"key", "k"}, {"value", ""}});
    EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(""));
    caller_.ok("delete", {{"key", "k"}});
    EXPECT_EQ(caller_.ok("get", {{"key", "k"}}), Json(nullptr));
}

TEST_F(SecretServiceStore, ValueOfTheLimitIsStoredAndOneMoreIsRefusedWithoutChange) {
    // 1280 ASCII characters are exactly 2560 bytes in UTF-16, the limit itself, so this value is
    // accepted.
    const std::string longest(1280, 'v');
    caller_.ok("set", {{"key", "long"}, {"value", longest}});
    EXPECT_EQ(caller_.ok("get", {{"key", "long"}}), Json(longest));
    EXPECT_NE(caller_.error("set", {{"key", "long"}, {"value", longest + "v"}}).find("platform limit of 2560"),
              std::string::npos);
    // The refused set left the stored value unchanged.
    EXPECT_EQ(caller_.ok("get", {{"key", "long"}}), Json(longest));
}

// Written the way the store names its schema: after the service, so that "net.qav.desktop" keeps
// finding the entries it stored as "net.qav.desktop.Credential".
TEST_F(SecretServiceStore, SecretThatIsNotTextIsReported) {
    const std::string schema_name = service_ + ".Credential";
    // The attributes service and username match the store's own, so get with the key "raw" finds
    // this entry; the list ends with a null name.
    const SecretSchema schema = {schema_name.c_str(), SECRET_SCHEMA_NONE,
                                        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // 0xFF cannot occur in UTF-8, so get must report these bytes as not text.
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
    // The threadsafe style starts the child by running the test binary again, so libsecret begins
    // fresh instead of inheriting the parent's connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        // The bus address names a path that does not exist, and DISPLAY is removed as well,
        // leaving the child no bus to reach.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qav-test-bus", 1);
        unsetenv("DISPLAY");
        Caller caller(make_secure_store(std::string("net.qav.desktop.test")));
        std::cerr << "get: " << caller.error("get", {{"key", "session"}}) << "\n"
                  << "set: " << caller.error("set", {{"key", "session"}, {"value", "v"}}) << "\n"
                  << "delete: " << caller.error("delete", {{"key", "session"}}) << "\n"
                  << "available: " << caller.ok("available", Json::object()).dump() << "\n";
        std::exit(0);
    };
    // The child must exit with code 0, and its stderr must match the pattern, in which ".+" stands
    // for each system's own message.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "get: Couldn't access platform secure storage: .+\n"
                "set: Couldn't access platform secure storage: .+\n"
                "delete: Couldn't access platform secure storage: .+\n"
                "available: true");
}

}  // namespace
}  // namespace qav::plugins
