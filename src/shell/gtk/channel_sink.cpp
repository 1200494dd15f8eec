#include "shell/gtk/channel_sink.hpp"

#include <mutex>
#include <string>

#include "shell/gtk/main_thread.hpp"

namespace qav::shell::gtk {
namespace {

class BatchingSink final : public ChannelSink, public std::enable_shared_from_this<BatchingSink> {
public:
    explicit BatchingSink(WebKitWebView* view) : view_(view) { g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_)); }

    void deliver(std::uint32_t channel, std::uint64_t index, std::string json) override {
        queue("[" + std::to_string(channel) + "," + std::to_string(index) + "," + json + "]");
    }

    void end(std::uint32_t channel, std::uint64_t index) override {
        queue("[" + std::to_string(channel) + "," + std::to_string(index) + ",null,true]");
    }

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
        if (schedule) post_to_main([self = shared_from_this()] { self->drain(); });
    }

    void drain() {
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

    WebKitWebView* view_;
    std::mutex mutex_;
    std::string pending_;
    bool scheduled_ = false;
};

}  // namespace

std::shared_ptr<ChannelSink> make_channel_sink(WebKitWebView* view) { return std::make_shared<BatchingSink>(view); }

}  // namespace qav::shell::gtk
