#pragma once
// Running operations by an id the page chose (an upload id, a download id), so that a cancel
// command reaches whichever operation runs under that id.
//
// A cancel may overtake its operation: the page can send it while the operation's task has not yet
// registered. So a cancel for an id with nothing registered is remembered (only the most recent
// few, so a page that cancels stale ids cannot grow the registry), and the next registration under
// that id starts cancelled and consumes it. The mutex is held for one map operation only.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shell/cancel.hpp"

namespace qav::shell {

class CancelRegistry {
public:
    static constexpr std::size_t remembered_limit = 64;

    // Registers a fresh token under id, replacing any older entry (which can then no longer be
    // cancelled by id). The token starts cancelled when a cancel for id is remembered.
    CancelToken add(const std::string& id);
    // Cancels the token registered under id, or remembers the cancel when none is.
    void cancel(std::string_view id);
    // Removes the entry only while it still holds this token: an operation replaced under its id
    // must not unregister the newer one.
    void remove(const std::string& id, const CancelToken& token);
    bool contains(std::string_view id) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, CancelToken> running_;
    std::deque<std::string> remembered_;  // oldest first
};

// One registration for the life of an operation, whatever its outcome.
class CancelTicket {
public:
    CancelTicket(CancelRegistry& registry, std::string id);
    ~CancelTicket();
    CancelTicket(const CancelTicket&) = delete;
    CancelTicket& operator=(const CancelTicket&) = delete;

    bool cancelled() const { return token_.cancelled(); }
    const CancelToken& token() const { return token_; }

private:
    CancelRegistry& registry_;
    std::string id_;
    CancelToken token_;
};

}  // namespace qav::shell
