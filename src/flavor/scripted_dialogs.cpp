#include "flavor/scripted_dialogs.hpp"

#include <glib.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qav {
namespace {

struct Answer {
    std::optional<std::string> line;  // nullopt: no answer left, as if cancelled
    unsigned delay_ms = 0;
};

// "delay=MS:" in front of an answer keeps the dialog open that long.
Answer parse_answer(std::string line) {
    constexpr std::string_view prefix = "delay=";
    Answer answer;
    auto colon = line.find(':');
    if (line.starts_with(prefix) && colon != std::string::npos) {
        unsigned ms = 0;
        auto [end, ec] = std::from_chars(line.data() + prefix.size(), line.data() + colon, ms);
        if (ec == std::errc{} && end == line.data() + colon) {
            answer.delay_ms = ms;
            line.erase(0, colon + 1);
        }
    }
    answer.line = std::move(line);
    return answer;
}

// Runs work on the window's thread after delay_ms (at once when 0), like a person answering.
void answer_after(unsigned delay_ms, shell::Work work) {
    if (delay_ms == 0) return work();
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, delay_ms,
        [](gpointer data) -> gboolean {
            (*static_cast<shell::Work*>(data))();
            return G_SOURCE_REMOVE;
        },
        new shell::Work(std::move(work)), [](gpointer data) { delete static_cast<shell::Work*>(data); });
}

class ScriptedDialogs final : public shell::DialogService {
public:
    void open(shell::OpenDialog, shell::Done<shell::OpenResult> done) override {
        Answer answer = next_answer();
        answer_after(answer.delay_ms, [line = std::move(answer.line), done = std::move(done)]() mutable {
            if (!line || *line == "cancel") return done(std::optional<shell::Paths>{});
            shell::Paths paths;
            std::istringstream parts(*line);
            for (std::string part; std::getline(parts, part, '|');)
                if (!part.empty()) paths.emplace_back(part);
            done(std::optional<shell::Paths>{std::move(paths)});
        });
    }

    void save(shell::SaveDialog, shell::Done<shell::SaveResult> done) override {
        Answer answer = next_answer();
        answer_after(answer.delay_ms, [line = std::move(answer.line), done = std::move(done)]() mutable {
            if (!line || *line == "cancel") return done(std::optional<std::filesystem::path>{});
            done(std::optional<std::filesystem::path>{*line});
        });
    }

    void message(std::string, std::string, shell::Done<bool> closed) override { closed(true); }
    void ask(std::string, std::string, shell::Done<bool> done) override { done(true); }

private:
    // Called on the window's thread only, so answers are taken in the order dialogs open.
    Answer next_answer() {
        const char* file = std::getenv("QAV_TEST_DIALOG_ANSWERS");
        if (file == nullptr) return {};
        std::ifstream in(file);
        std::string first, rest, line;
        bool have_first = static_cast<bool>(std::getline(in, first));
        while (std::getline(in, line)) rest += line + "\n";
        in.close();
        if (!have_first) return {};
        std::ofstream(file, std::ios::trunc) << rest;
        return parse_answer(std::move(first));
    }
};

}  // namespace

std::shared_ptr<shell::DialogService> make_scripted_dialogs() { return std::make_shared<ScriptedDialogs>(); }

}  // namespace qav
