#include "shell/gtk/channel_sink.hpp"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "shell/gtk/main_thread.hpp"

namespace qav::shell::gtk {
namespace {

// An upload reports every chunk, hundreds of times a second, and every handing-over is a script the
// web view runs on its main thread: what waits is handed over at most once per interval, in one
// script. Nothing is dropped, so the last report before a stall still arrives.
constexpr std::chrono::milliseconds drain_interval{50};

class BatchingSink final : public ChannelSink, public std::enable_shared_from_this<BatchingSink> {
public:
    explicit BatchingSink(WebKitWebView* view) : view_(view) { g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_)); }

    void deliver(std::uint32_t channel, std::uint64_t index, std::string json) override {
        queue("[" + std::to_string(channel) + "," + std::to_string(index) + "," + json + "]");
    }

    void end(std::uint32_t channel, std::uint64_t index) override {
        queue("[" + std::to_string(channel) + "," + std::to_string(index) + ",null,true]");
    }

    void flush() override { drain(); }

private:
    void queue(std::string entry) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex_);
            if (!pending_.empty()) pending_ += ',';
            pending_ += entry;
            schedule = !scheduled_;
            scheduled_ = true;
        }
        if (schedule) post_to_main([self = shared_from_this()] { self->drain_when_due(); });
    }

    // On the main thread: at once after a quiet interval, else once the interval is over.
    void drain_when_due() {
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(last_drain_ + drain_interval - Clock::now());
        if (wait.count() <= 0) return drain();
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(wait.count()),
                           [](gpointer data) -> gboolean {
                               (*static_cast<std::shared_ptr<BatchingSink>*>(data))->drain();
                               return G_SOURCE_REMOVE;
                           },
                           new std::shared_ptr<BatchingSink>(shared_from_this()),
                           [](gpointer data) { delete static_cast<std::shared_ptr<BatchingSink>*>(data); });
    }

    void drain() {
        last_drain_ = Clock::now();
        std::string batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(pending_);
            scheduled_ = false;
        }
        if (view_ == nullptr || batch.empty()) return;
        std::string script = "window.__QAV__&&window.__QAV__.deliver([" + batch + "]);";
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }

    using Clock = std::chrono::steady_clock;

    WebKitWebView* view_;
    Clock::time_point last_drain_{};  // main thread only
    std::mutex mutex_;
    std::string pending_;
    bool scheduled_ = false;
};

}  // namespace

std::shared_ptr<ChannelSink> make_channel_sink(WebKitWebView* view) { return std::make_shared<BatchingSink>(view); }

}  // namespace qav::shell::gtk
