// Origins are compared by their parsed parts, and the grant's URL scopes decide what the HTTP proxy
// and the opener may reach.
#include <gtest/gtest.h>

#include "lib/config.hpp"
#include "shell/grant.hpp"
#include "shell/url.hpp"

namespace qav::shell {
namespace {

// Scheme and host compare without regard to case, and a lone trailing slash is ignored. A
// different host, user info, port or scheme makes the origin differ.
TEST(Origin, ComparesParsedPartsNotPrefixes) {
    const Origin app{"qav", "app", ""};
    struct Case {
        const char* origin;
        bool same;
    } cases[] = {
        {"qav://app", true},
        {"QAV://APP", true},
        {"qav://app/", true},
        {"qav://app.evil", false},        // a prefix match would accept this
        {"qav://app@evil", false},        // user info, other host
        {"qav://app:8080", false},        // another port
        {"qav-ipc://app", false},
        {"http://app", false},
        {"null", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A string that fails to parse counts as not the same origin, so "null" and "" must fail
        // here or differ from `app`.
        auto parsed = origin_of(c.origin);
        EXPECT_EQ(parsed && *parsed == app, c.same) << c.origin;
    }
}

// Hex digits are accepted in either case, so %2e and %2E both give '.'. Decoding only turns
// escapes into bytes: "/%2e%2E/x" comes out as "/../x", so any path check has to run on the
// decoded text.
TEST(PercentDecode, DecodesAndRefusesBrokenEscapes) {
    EXPECT_EQ(percent_decode("/assets/space%20name.txt"), "/assets/space name.txt");
    EXPECT_EQ(percent_decode("/%2e%2E/x"), "/../x");
    EXPECT_EQ(percent_decode("/plain"), "/plain");
    EXPECT_EQ(percent_decode("/bad%2"), std::nullopt);   // cut short
    EXPECT_EQ(percent_decode("/bad%zz"), std::nullopt);  // not hex
    EXPECT_EQ(percent_decode("/nul%00"), std::nullopt);  // would end a C string early
}

// For the http plugin, both http and https pass, with or without a port; any other scheme and any
// unparseable text are refused. The opener takes mailto, tel and https but not file, smb,
// javascript or the app's own scheme. A plugin with no URL scope refuses every URL.
TEST(Grant, ScopesOfTheApplication) {
    const Grant grant = application_grant();
    struct Case {
        const char* plugin;
        const char* url;
        bool allowed;
    } cases[] = {
        {"http", "http://127.0.0.1:8100/health", true},
        {"http", "https://node.example/seeds", true},
        {"http", "https://node.example:8443/seeds", true},
        {"http", "ftp://node.example/", false},
        {"http", "file:///etc/passwd", false},
        {"http", "not a url", false},
        {"opener", "mailto:someone@example.com", true},
        {"opener", "tel:+15551234", true},
        {"opener", "https://example.com/page", true},
        {"opener", "file:///home/user/x.desktop", false},
        {"opener", "smb://server/share", false},
        {"opener", "javascript:alert(1)", false},
        {"opener", "qav://app/", false},
        {"secure-store", "https://example.com/", false},  // no scope at all
    };
    // The plugin and URL are both printed so a failing case can be found in the list.
    for (const Case& c : cases) EXPECT_EQ(grant.allows_url(c.plugin, c.url), c.allowed) << c.plugin << " " << c.url;
}

// Arguments are window label, plugin, command. The same plugin and command pass for "main" and
// fail for any other label, and commands outside the grant fail even for "main".
TEST(Grant, CommandsOnlyForTheMainWindow) {
    const Grant grant = application_grant();
    EXPECT_TRUE(grant.allows("main", "secure-store", "get"));
    EXPECT_TRUE(grant.allows("main", "http", "fetch_read_body"));
    EXPECT_FALSE(grant.allows("other", "secure-store", "get"));
    EXPECT_FALSE(grant.allows("main", "http", "fetch_everything"));
    EXPECT_FALSE(grant.allows("main", "opener", "open_path"));
}

}  // namespace
}  // namespace qav::shell
