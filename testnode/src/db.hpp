// A thin RAII layer over SQLite: prepared statements with typed binding.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qav {

// Thrown by Stmt and Db on SQLite failures. The message is SQLite's own, except when open fails,
// where it names the path.
struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql);
  // The move nulls the source's handle so that only one Stmt finalizes it; copying is deleted and
  // move assignment is not declared.
  Stmt(Stmt&& o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt();

  // The fold binds the arguments to parameters 1, 2 and so on in order: q("... id = ? AND user_id
  // = ?", a, b) binds a to 1 and b to 2.
  template <class... A>
  Stmt& bind(const A&... args) {
    int i = 0;
    (bind_one(++i, args), ...);
    return *this;
  }
  // Advances to the next row; false when done.
  bool step();
  // Runs a statement that returns no rows.
  void run() { while (step()) {} }

  // Column numbers start at 0, unlike parameter numbers, which start at 1.
  int64_t i(int col) const { return sqlite3_column_int64(st_, col); }
  double d(int col) const { return sqlite3_column_double(st_, col); }
  bool null(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
  std::string s(int col) const;

 private:
  // int, long long and bool are widened to int64, so true is stored as 1. An empty optional binds
  // NULL.
  void bind_one(int i, int64_t v);
  void bind_one(int i, int v) { bind_one(i, static_cast<int64_t>(v)); }
  void bind_one(int i, long long v) { bind_one(i, static_cast<int64_t>(v)); }
  void bind_one(int i, bool v) { bind_one(i, static_cast<int64_t>(v)); }
  void bind_one(int i, double v);
  void bind_one(int i, std::string_view v);
  void bind_one(int i, const std::string& v) { bind_one(i, std::string_view(v)); }
  void bind_one(int i, const char* v) { bind_one(i, std::string_view(v)); }
  void bind_one(int i, std::nullptr_t);
  template <class T>
  void bind_one(int i, const std::optional<T>& v) {
    if (v) bind_one(i, *v); else bind_one(i, nullptr);
  }
  void check(int rc) const;

  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

class Db {
 public:
  Db() = default;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  void open(const std::string& path);
  void exec(std::string_view sql);
  template <class... A>
  Stmt q(std::string_view sql, const A&... args) {
    Stmt s(h_, sql);
    s.bind(args...);
    return s;
  }
  // Runs one statement and returns the first column of its first row.
  template <class... A>
  std::optional<int64_t> scalar(std::string_view sql, const A&... args) {
    auto s = q(sql, args...);
    // Gives nullopt when there is no row or the first column is NULL. COUNT(*) always yields a
    // row, which load_demo relies on when it dereferences the result.
    if (!s.step() || s.null(0)) return std::nullopt;
    return s.i(0);
  }
  // Both report the connection's most recent statement, so call them right after it.
  int64_t last_id() const { return sqlite3_last_insert_rowid(h_); }
  int changes() const { return sqlite3_changes(h_); }

 private:
  sqlite3* h_ = nullptr;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
class Tx {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so any busy wait happens here rather than at a
  // later write. The destructor rolls back unless commit ran, and swallows errors so that it never
  // throws. If COMMIT itself throws, done_ stays false and a rollback is tried.
  explicit Tx(Db& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }
  void commit() { db_.exec("COMMIT"); done_ = true; }
  ~Tx() {
    if (!done_) try { db_.exec("ROLLBACK"); } catch (...) {}
  }

 private:
  Db& db_;
  bool done_ = false;
};

void create_schema(Db& db);

}  // namespace qav
