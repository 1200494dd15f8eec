#include "flavor/scripted_dialogs.hpp"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace qav {
namespace {

class ScriptedDialogs final : public shell::DialogService {
public:
    std::expected<std::optional<shell::Paths>, std::string> open(const shell::OpenDialog&) override {
        auto line = next_answer();
        if (!line || *line == "cancel") return std::optional<shell::Paths>{};
        shell::Paths paths;
        std::istringstream parts(*line);
        for (std::string part; std::getline(parts, part, '|');)
            if (!part.empty()) paths.emplace_back(part);
        return std::optional<shell::Paths>{std::move(paths)};
    }

    std::expected<std::optional<std::filesystem::path>, std::string> save(const shell::SaveDialog&) override {
        auto line = next_answer();
        if (!line || *line == "cancel") return std::optional<std::filesystem::path>{};
        return std::optional<std::filesystem::path>{*line};
    }

    void message(const std::string&, const std::string&) override {}
    bool ask(const std::string&, const std::string&) override { return true; }

private:
    std::optional<std::string> next_answer() {
        std::lock_guard lock(mutex_);
        const char* file = std::getenv("QAV_TEST_DIALOG_ANSWERS");
        if (file == nullptr) return std::nullopt;
        std::ifstream in(file);
        std::string first, rest, line;
        bool have_first = static_cast<bool>(std::getline(in, first));
        while (std::getline(in, line)) rest += line + "\n";
        in.close();
        if (!have_first) return std::nullopt;
        std::ofstream(file, std::ios::trunc) << rest;
        return first;
    }

    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<shell::DialogService> make_scripted_dialogs() { return std::make_shared<ScriptedDialogs>(); }

}  // namespace qav
