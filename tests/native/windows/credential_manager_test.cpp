// The credential store on Windows Credential Manager (Wine's, in the tests' own prefix): how entries
// are named and stored, the size limit, and what cannot be read back as text.
#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include "plugins/secure_store/credential_store.hpp"
#include "plugins/secure_store/plugin.hpp"
#include "plugins/secure_store/rules.hpp"
#include "plugins/secure_store_caller.hpp"

namespace qav::plugins {
namespace {

constexpr const char* service = "net.qav.test";

class CredentialManager : public ::testing::Test {
protected:
    void TearDown() override {
        for (const char* key : {"session", "other", "raw"}) (void)store_->remove(key);
    }

    // The credential as other Windows programs see it.
    std::optional<CREDENTIALW> raw(const wchar_t* target, std::wstring& user, std::string& blob) {
        PCREDENTIALW found = nullptr;
        if (!::CredReadW(target, CRED_TYPE_GENERIC, 0, &found)) return std::nullopt;
        CREDENTIALW copy = *found;
        user = found->UserName ? found->UserName : L"";
        blob.assign(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize);
        ::CredFree(found);
        return copy;
    }

    std::unique_ptr<CredentialStore> store_ = make_platform_credential_store(service);
};

TEST_F(CredentialManager, AGenericCredentialNamedKeyDotServiceHoldsTheValueInUtf16) {
    ASSERT_TRUE(store_->set("session", "caf\xC3\xA9 \xF0\x9F\x94\x91"));
    std::wstring user;
    std::string blob;
    auto credential = raw(L"session.net.qav.test", user, blob);
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(user, L"session");
    std::wstring expected = L"caf\u00e9 \U0001F511";
    EXPECT_EQ(blob, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
    EXPECT_EQ(store_->get("session").value(), "caf\xC3\xA9 \xF0\x9F\x94\x91");
}

TEST_F(CredentialManager, SetReplacesAndKeysStaySeparate) {
    ASSERT_TRUE(store_->set("session", "first"));
    ASSERT_TRUE(store_->set("other", std::string("with\0nul", 8)));
    ASSERT_TRUE(store_->set("session", "second"));
    EXPECT_EQ(store_->get("session").value(), "second");
    EXPECT_EQ(store_->get("other").value(), std::string("with\0nul", 8));
    ASSERT_TRUE(store_->set("session", ""));
    EXPECT_EQ(store_->get("session").value(), "");
}

TEST_F(CredentialManager, MissingEntriesAreNullAndDeletingThemIsNoError) {
    EXPECT_EQ(store_->get("session").value(), std::nullopt);
    EXPECT_TRUE(store_->remove("session"));
    ASSERT_TRUE(store_->set("session", "x"));
    EXPECT_TRUE(store_->remove("session"));
    EXPECT_EQ(store_->get("session").value(), std::nullopt);
}

// The plugin refuses anything longer before the store is touched (see the secure-store rules). Here:
// a value of exactly the limit goes through the real calls whole.
TEST_F(CredentialManager, AValueOfExactlyTheLimitIsStoredWhole) {
    EXPECT_EQ(store_->max_value_utf16_bytes(), 2560u);
    std::string keys;  // 640 characters of two UTF-16 units each
    for (int i = 0; i < 640; ++i) keys += "\xF0\x9F\x94\x91";
    for (const std::string& value : {std::string(1280, 'v'), keys}) {
        ASSERT_FALSE(value_length_error(value, store_->max_value_utf16_bytes()));
        ASSERT_TRUE(store_->set("session", value));
        EXPECT_EQ(store_->get("session").value(), value);
    }
}

// The commands over the real calls: what they refuse leaves Credential Manager as it was.
TEST_F(CredentialManager, TheCommandsRefuseBadKeysAndLongValuesWithoutWriting) {
    Caller caller(make_secure_store(service));
    std::wstring user;
    std::string blob;
    EXPECT_EQ(caller.error("set", {{"key", "a.b"}, {"value", "v"}}), "bad key");
    EXPECT_FALSE(raw(L"a.b.net.qav.test", user, blob));
    EXPECT_EQ(caller.error("set", {{"key", std::string(65, 'k')}, {"value", "v"}}), "bad key");
    EXPECT_FALSE(raw((std::wstring(65, L'k') + L".net.qav.test").c_str(), user, blob));

    caller.ok("set", {{"key", "session"}, {"value", "old"}});
    EXPECT_EQ(caller.error("set", {{"key", "session"}, {"value", std::string(1281, 'v')}}),
              "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars");
    EXPECT_EQ(caller.ok("get", {{"key", "session"}}), Json("old"));
    caller.ok("delete", {{"key", "session"}});
    EXPECT_EQ(caller.ok("get", {{"key", "session"}}), Json(nullptr));
}

TEST_F(CredentialManager, ASecretThatIsNotUtf16TextIsReported) {
    for (std::string secret : {std::string("odd"), std::string("\x00\xD8", 2)}) {  // odd length; a lone surrogate
        std::wstring target = L"raw.net.qav.test", user = L"raw";
        CREDENTIALW credential{};
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = target.data();
        credential.UserName = user.data();
        credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
        credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        ASSERT_TRUE(::CredWriteW(&credential, 0));
        auto got = store_->get("raw");
        ASSERT_FALSE(got);
        EXPECT_EQ(store_error_text(got.error()), "Data is not UTF-8 encoded");
    }
}

}  // namespace
}  // namespace qav::plugins
