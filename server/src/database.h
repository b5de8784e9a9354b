#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements, transactions.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane::server {

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Statement {
public:
  Statement(sqlite3 *db, std::string_view sql);
  ~Statement();
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  Statement &bind(int index, std::int64_t value);
  Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement &bind(int index, std::string_view value);
  Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
  Statement &bind(int index, const std::string &value) { return bind(index, std::string_view(value)); }
  Statement &bind_null(int index);

  // True while a row is available.
  bool step();
  void run() { while (step()) {} }

  std::int64_t integer(int column) const;
  std::string text(int column) const;
  bool is_null(int column) const;

private:
  sqlite3 *db_;
  sqlite3_stmt *stmt_ = nullptr;
};

class Database {
public:
  explicit Database(const std::filesystem::path &file);
  ~Database();
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;

  void exec(std::string_view sql);
  Statement prepare(std::string_view sql) { return Statement(db_, sql); }
  std::int64_t last_insert_id() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }

  // Handlers run on a thread pool; one connection, used by one of them at a time.
  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }

private:
  sqlite3 *db_ = nullptr;
  std::mutex mutex_;
};

// Commits at commit(), rolls back when left any other way, so nothing is stored half-way.
class Transaction {
public:
  explicit Transaction(Database &db);
  ~Transaction();
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  void commit();

private:
  Database &db_;
  bool done_ = false;
};

}  // namespace korvane::server
