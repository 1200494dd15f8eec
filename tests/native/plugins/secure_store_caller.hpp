/*
 * Runs a plugin's commands the way the bridge does, with dialogs that answer at once. Caller looks
 * a command up by name and calls its main with a Context built on Caller's own state registry,
 * runtime, dialogs and grant, so every call made through one Caller shares that state. ok and
 * error wrap call and record a test failure when the outcome is the other one; they then return an
 * empty value so the test can go on and report its later checks too.
 */
#pragma once
// Calls the secure-store plugin's commands the way the bridge does, with no dialogs to show.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shell/command.hpp"
#include "shell/dialogs.hpp"
#include "shell/grant.hpp"
#include "shell/runtime.hpp"
#include "shell/state.hpp"

namespace qav::plugins {

using shell::Json;

// Every dialog finishes at once: open and save as cancelled, a message as closed, a question as
// declined.
class NoDialogs final : public shell::DialogService {
public:
    void open(shell::OpenDialog, shell::Done<shell::OpenResult> done) override { done(std::nullopt); }
    void save(shell::SaveDialog, shell::Done<shell::SaveResult> done) override { done(std::nullopt); }
    void message(std::string, std::string, shell::Done<bool> closed) override { closed(true); }
    void ask(std::string, std::string, shell::Done<bool> done) override { done(false); }
};

class Caller {
public:
    explicit Caller(std::shared_ptr<shell::Plugin> plugin) : plugin_(std::move(plugin)) {}

    shell::Reply call(const std::string& command, Json args) {
        // An unknown command name fails without running anything.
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
            // Returns a null Json after the recorded failure, so the test can continue.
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

}  // namespace qav::plugins
