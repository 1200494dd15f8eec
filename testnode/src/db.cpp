/*
 * Implements the SQLite wrappers and the schema. A Stmt compiles its SQL when it is built, binds
 * values to numbered parameters, steps through rows and finalizes itself when destroyed. Any
 * SQLite error it meets becomes a DbError carrying the connection's message. Db owns the
 * connection: open must run before any query, and it sets a busy timeout, WAL journaling and
 * foreign-key enforcement. create_schema then adds whatever tables and indexes are missing, so the
 * same file can be reopened on later starts.
 */
#include "db.hpp"

namespace qav {

// Passing the length means sql need not end in NUL. Only the first statement is compiled, so text
// with several statements belongs in Db::exec.
Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
  check(sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, nullptr));
}

// sqlite3_finalize ignores a null pointer, which covers a Stmt whose handle was moved out.
Stmt::~Stmt() { sqlite3_finalize(st_); }

void Stmt::check(int rc) const {
  // Any code other than SQLITE_OK throws, so a failed prepare or bind stops the query before it
  // runs.
  if (rc != SQLITE_OK) throw DbError(sqlite3_errmsg(db_));
}

// Constraint failures, such as a duplicate username or a wallet balance going below zero, reach
// the caller here as a DbError, not as false.
bool Stmt::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw DbError(sqlite3_errmsg(db_));
}

// SQL NULL gives an empty string. bytes is read after text so the length matches the text form,
// and any embedded NUL bytes are kept.
std::string Stmt::s(int col) const {
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
  return p ? std::string(p, sqlite3_column_bytes(st_, col)) : std::string();
}

void Stmt::bind_one(int i, int64_t v) { check(sqlite3_bind_int64(st_, i, v)); }
void Stmt::bind_one(int i, double v) { check(sqlite3_bind_double(st_, i, v)); }
void Stmt::bind_one(int i, std::nullptr_t) { check(sqlite3_bind_null(st_, i)); }
// SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary that was bound may be
// destroyed before step.
void Stmt::bind_one(int i, std::string_view v) {
  check(sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
}

// sqlite3_close_v2 does nothing on a null handle, so a Db that was never opened can still be
// destroyed.
Db::~Db() { sqlite3_close_v2(h_); }

void Db::open(const std::string& path) {
  if (sqlite3_open(path.c_str(), &h_) != SQLITE_OK) throw DbError("cannot open " + path);
  // Waits up to 5,000 ms for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(h_, 5000);
  exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
}

// Runs every statement in the text. The copy gives sqlite3_exec the NUL-terminated string it
// needs, and the message is freed before the throw.
void Db::exec(std::string_view sql) {
  char* msg = nullptr;
  if (sqlite3_exec(h_, std::string(sql).c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
    std::string text = msg ? msg : "sqlite error";
    sqlite3_free(msg);
    throw DbError(text);
  }
}

// IF NOT EXISTS leaves existing tables untouched, so a column added here will not appear in a
// database created earlier. Money is kept in cents, except campaigns' spent_mc and paid_mc, which
// count thousandths of a cent: 1,500 mc is 1.5 cents.
void create_schema(Db& db) {
  // Tokens are keyed by the SHA-256 of the bearer token, and their id column is indexed for
  // lookups by the 16-digit id.
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  pw_hash TEXT NOT NULL,
  email TEXT NOT NULL DEFAULT '',
  email_verified INTEGER NOT NULL DEFAULT 0,
  phone_verified INTEGER NOT NULL DEFAULT 0,
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  bio TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  recovery_hash TEXT NOT NULL DEFAULT '',
  grant_cents INTEGER NOT NULL DEFAULT 0,
  bonus_state INTEGER NOT NULL DEFAULT 0,  -- 0 none, 1 pending, 2 paid
  bonus_cents INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY, id TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tokens_id ON tokens(id);
CREATE TABLE IF NOT EXISTS follows (
  follower INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  followee INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (follower, followee));
CREATE TABLE IF NOT EXISTS blocks (
  blocker INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  blocked INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (blocker, blocked));
CREATE TABLE IF NOT EXISTS seeds (
  id TEXT PRIMARY KEY,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  title TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  tags TEXT NOT NULL DEFAULT '[]',
  kind TEXT NOT NULL,            -- video, image, audio, 3d, text, zip, other
  content_type TEXT NOT NULL,
  is_text INTEGER NOT NULL DEFAULT 0,
  file TEXT NOT NULL DEFAULT '', -- name inside media/<id>/
  file_name TEXT NOT NULL DEFAULT '',
  file_size INTEGER NOT NULL DEFAULT 0,
  sha256 TEXT NOT NULL DEFAULT '',
  thumb TEXT NOT NULL DEFAULT '',
  teaser INTEGER NOT NULL DEFAULT 0,
  teaser_seconds INTEGER NOT NULL DEFAULT 0,
  exclusive INTEGER NOT NULL DEFAULT 0,
  download TEXT NOT NULL DEFAULT '',
  repost_of TEXT NOT NULL DEFAULT '',
  views INTEGER NOT NULL DEFAULT 0,
  earned_cents INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  edited_at INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS seeds_owner ON seeds(owner_id);
CREATE INDEX IF NOT EXISTS seeds_sha ON seeds(sha256);
CREATE TABLE IF NOT EXISTS likes (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  seed_id TEXT NOT NULL REFERENCES seeds(id) ON DELETE CASCADE,
  PRIMARY KEY (user_id, seed_id));
CREATE TABLE IF NOT EXISTS bookmarks (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  seed_id TEXT NOT NULL REFERENCES seeds(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, seed_id));
CREATE TABLE IF NOT EXISTS comments (
  id INTEGER PRIMARY KEY,
  seed_id TEXT NOT NULL REFERENCES seeds(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  text TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS comments_seed ON comments(seed_id);
CREATE TABLE IF NOT EXISTS edits (
  id INTEGER PRIMARY KEY,
  seed_id TEXT NOT NULL REFERENCES seeds(id) ON DELETE CASCADE,
  title TEXT NOT NULL, description TEXT NOT NULL, tags TEXT NOT NULL,
  edited_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS reports (
  id INTEGER PRIMARY KEY,
  seed_id TEXT NOT NULL REFERENCES seeds(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  reason TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS plays (
  seed_id TEXT NOT NULL REFERENCES seeds(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (seed_id, user_id));
CREATE TABLE IF NOT EXISTS wallets (
  id TEXT PRIMARY KEY,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  balance_cents INTEGER NOT NULL DEFAULT 0 CHECK (balance_cents >= 0),
  created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS wallets_owner ON wallets(owner_id);
CREATE TABLE IF NOT EXISTS transactions (
  id INTEGER PRIMARY KEY,
  tx_hash TEXT NOT NULL,
  sender TEXT NOT NULL, recipient TEXT NOT NULL,
  amount_cents INTEGER NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  tx_type TEXT NOT NULL,
  timestamp INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS tx_sender ON transactions(sender);
CREATE INDEX IF NOT EXISTS tx_recipient ON transactions(recipient);
CREATE TABLE IF NOT EXISTS campaigns (
  id INTEGER PRIMARY KEY,
  owner_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  seed_id TEXT NOT NULL REFERENCES seeds(id) ON DELETE CASCADE,
  wallet_id TEXT NOT NULL,
  budget_cents INTEGER NOT NULL,
  max_cpm_cents INTEGER NOT NULL,
  spent_mc INTEGER NOT NULL DEFAULT 0,    -- thousandths of a cent
  paid_mc INTEGER NOT NULL DEFAULT 0,
  views INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  created_at INTEGER NOT NULL, ends_at INTEGER NOT NULL,
  ended_at INTEGER NOT NULL DEFAULT 0,
  refund_cents INTEGER);
CREATE TABLE IF NOT EXISTS ad_views (token_hash TEXT PRIMARY KEY, campaign_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS accruals (wallet_id TEXT PRIMARY KEY, mc INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS verify_links (
  hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL, expires_at INTEGER NOT NULL);
)SQL");
}

}  // namespace qav
