#pragma once

#include "db.hpp"

namespace qav {
// Marks the phone verified and pays what waited for it. Caller holds the lock.
void mark_phone_verified(Db& db, int64_t user_id);
}  // namespace qav
