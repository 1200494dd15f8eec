// What can be checked of the common item dialogs without a person to answer them: the patterns
// their filters are given.
#include <gtest/gtest.h>

#include "shell/windows/dialogs.hpp"

namespace qav::shell::windows {
namespace {

TEST(DialogFilters, ExtensionsBecomePatterns) {
    EXPECT_EQ(filter_spec({"Videos", {"mp4", "mov", "webm"}}), L"*.mp4;*.mov;*.webm");
    EXPECT_EQ(filter_spec({"All files", {"*"}}), L"*.*");
    EXPECT_EQ(filter_spec({"Nothing", {}}), L"*.*");
    EXPECT_EQ(filter_spec({"Text", {"txt", "*"}}), L"*.*");
}

}  // namespace
}  // namespace qav::shell::windows
