// The file services as the bridge sees them: names, threads, and calls that run side by side.
#include <gtest/gtest.h>

#include <future>

#include "files/support.hpp"
#include "lib/commands.hpp"

namespace qav::test {
namespace {

// Each file command must exist under its exact name and run on the thread listed next to it.
TEST(CommandTable, FileCommandsRunWhereTheyMust) {
    auto table = command_table();
    using shell::RunsOn;
    std::pair<const char*, RunsOn> expected[] = {
        {"pick_file", RunsOn::async},          {"pick_videos", RunsOn::async},
        {"forget_picked", RunsOn::main_thread}, {"debug_pick_path", RunsOn::main_thread},
        {"read_picked", RunsOn::async},        {"make_available", RunsOn::async},
        {"onedrive_status", RunsOn::main_thread}, {"onedrive_missing", RunsOn::main_thread},
        {"start_onedrive", RunsOn::main_thread}, {"video_info", RunsOn::async},
        {"upload_seed", RunsOn::async},        {"cancel_upload", RunsOn::main_thread},
        {"download_file", RunsOn::async},      {"save_text", RunsOn::async},
        {"save_teaser", RunsOn::async},        {"share_native", RunsOn::async},
        {"cancel_download", RunsOn::main_thread},
    };
    for (const auto& [name, runs_on] : expected) {
        const shell::Command* command = table.find(name);
        ASSERT_NE(command, nullptr) << name;
        EXPECT_EQ(command->runs_on, runs_on) << name;
    }
    // Lookup is case-sensitive, so a name differing only in case finds no command.
    EXPECT_EQ(table.find("Read_picked"), nullptr);  // names match exactly
}

TEST(CommandTable, TwoReadsOfOneHandleRunTogether) {
    Harness h;
    // 3 << 20 is 3145728 bytes, and maxBytes is set to the full size, so each read must return
    // every byte.
    std::string data(3 << 20, 'r');
    auto id = h.pick(h.dir.write("big.bin", data));
    auto read = [&] { return h.call("read_picked", {{"id", id}, {"maxBytes", data.size()}}); };
    // Both reads of the same picked id are started at once on their own threads, and each must
    // succeed on its own.
    auto first = std::async(std::launch::async, read), second = std::async(std::launch::async, read);
    for (auto* reply : {&first, &second}) {
        auto r = reply->get();
        ASSERT_TRUE(r) << r.error();
        ASSERT_FALSE(std::holds_alternative<shell::Json>(*r));  // bytes, in a memory file or the heap
        // Each byte container in the reply variant is measured the same way through visit.
        EXPECT_EQ(std::visit([](const auto& b) -> std::uint64_t { return b.size(); }, *r), data.size());
    }
}

}  // namespace
}  // namespace qav::test
