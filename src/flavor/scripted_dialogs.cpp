#include "flavor/scripted_dialogs.hpp"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "flavor/later.hpp"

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

// With QAV_TEST_DIALOG_LOG naming a file, every message box and question is written there, one JSON
// object a line, so a test can read what the user would have been told.
void record(std::string_view kind, const std::string& title, const std::string& text) {
    const char* file = std::getenv("QAV_TEST_DIALOG_LOG");
    if (file == nullptr || *file == '\0') return;
    nlohmann::json line{{"kind", kind}, {"title", title}, {"text", text}};
    std::ofstream(file, std::ios::app) << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

class ScriptedDialogs final : public shell::DialogService {
public:
    void open(shell::OpenDialog, shell::Done<shell::OpenResult> done) override {
        Answer answer = next_answer();
        run_later(answer.delay_ms, [line = std::move(answer.line), done = std::move(done)]() mutable {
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
        run_later(answer.delay_ms, [line = std::move(answer.line), done = std::move(done)]() mutable {
            if (!line || *line == "cancel") return done(std::optional<std::filesystem::path>{});
            done(std::optional<std::filesystem::path>{*line});
        });
    }

    void message(std::string title, std::string text, shell::Done<bool> closed) override {
        record("message", title, text);
        closed(true);
    }
    void ask(std::string title, std::string text, shell::Done<bool> done) override {
        record("ask", title, text);
        done(true);
    }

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
