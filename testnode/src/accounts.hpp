// Account helpers shared by sign-up, login, recovery and the demo content.
#pragma once

#include "db.hpp"
#include "http.hpp"
#include "node.hpp"

#include <string>

namespace qav {

std::optional<std::string> username_problem(std::string_view name);
std::optional<std::string> password_problem(std::string_view pw);
// Inserts the user; the caller has validated the fields and holds the lock.
int64_t create_user(Db& db, const std::string& name, const std::string& pw_hash, const std::string& email);
std::string issue_token(Db& db, int64_t user_id);
// A fresh recovery code for the user (only its hash is kept).
std::string new_recovery_code(Db& db, int64_t user_id);

}  // namespace qav

namespace qav {
// The password check of operations that confirm the logged-in user's
// password (backups, recovery codes). Call without the lock: it is slow.
bool password_matches(Node& node, int64_t user_id, std::string_view pw);
}  // namespace qav
