#pragma once
// A real application window under Xvfb: the shell with the real plugins, the application's commands
// plus a few test commands, the test build's scripted dialogs (answers from the file named by
// QAV_TEST_DIALOG_ANSWERS, see answer_dialogs()) and the contract page, driven by running scripts
// in the page and waiting for their results.
#include <chrono>
#include <expected>
#include <string>

#include <gtest/gtest.h>

#include "shell/app.hpp"

namespace qav::test {

class WebViewTest : public ::testing::Test {
public:
    // Opens the window once per process; a failure fails the test rather than skipping it.
    void SetUp() override;
    // Runs an async function body in the page; its awaited value as JSON, or the thrown text.
    static std::expected<shell::Json, std::string> page(const std::string& body,
                                                        std::chrono::milliseconds limit = std::chrono::seconds(20));
    static shell::App& app();
    // Sets the scripted dialogs' answers, one per line, for the dialogs opened next.
    static void answer_dialogs(const std::string& lines);
};

}  // namespace qav::test
