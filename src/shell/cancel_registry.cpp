/*
 * Maps page-chosen ids to cancel tokens and keeps a bounded queue of cancels that arrived before
 * their id was registered. A CancelTicket registers in its constructor and removes only its own
 * token in its destructor.
 */
#include "shell/cancel_registry.hpp"

#include <algorithm>

namespace qav::shell {

CancelToken CancelRegistry::add(const std::string& id) {
    CancelToken token;
    std::lock_guard lock(mutex_);
    // The registration consumes the remembered cancel, so the next registration under this id
    // starts uncancelled.
    if (auto it = std::find(remembered_.begin(), remembered_.end(), id); it != remembered_.end()) {
        remembered_.erase(it);
        token.cancel();  // no hooks yet: only sets the flag
    }
    running_.insert_or_assign(id, token);
    return token;
}

void CancelRegistry::cancel(std::string_view id) {
    std::optional<CancelToken> token;
    {
        std::lock_guard lock(mutex_);
        if (auto it = running_.find(std::string(id)); it != running_.end()) {
            token = it->second;
        } else if (std::find(remembered_.begin(), remembered_.end(), id) == remembered_.end()) {
            remembered_.emplace_back(id);
            if (remembered_.size() > remembered_limit) remembered_.pop_front();
        }
    }
    if (token) token->cancel();  // outside the registry's lock: hooks wake other threads
}

void CancelRegistry::remove(const std::string& id, const CancelToken& token) {
    std::lock_guard lock(mutex_);
    auto it = running_.find(id);
    // Comparing tokens means a ticket whose id was taken over by a newer add leaves that newer
    // entry in place.
    if (it != running_.end() && it->second == token) running_.erase(it);
}

bool CancelRegistry::contains(std::string_view id) const {
    std::lock_guard lock(mutex_);
    return running_.contains(std::string(id));
}

CancelTicket::CancelTicket(CancelRegistry& registry, std::string id)
    : registry_(registry), id_(std::move(id)), token_(registry_.add(id_)) {}

CancelTicket::~CancelTicket() { registry_.remove(id_, token_); }

}  // namespace qav::shell
