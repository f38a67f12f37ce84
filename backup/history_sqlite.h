// The service history in one SQLite file (history.sqlite beside the
// backups): the store a bench has without setting anything up. Rows are
// only ever added; the database refuses a change or a removal. Several
// programs may add rows at once (write-ahead log, a busy time-out).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "backup/history_row.h"

struct sqlite3;
struct HistoryFilter;

class SqliteHistory {
 public:
  explicit SqliteHistory(std::string path) : path_(std::move(path)) {}
  ~SqliteHistory();
  SqliteHistory(const SqliteHistory&) = delete;
  SqliteHistory& operator=(const SqliteHistory&) = delete;

  // Whether the file is there (a store that was never written has no rows).
  int exists() const;
  // Opens the file; with `create` makes it and its schema (the folder must
  // exist). 0 with `message` set.
  int open(int create, std::string* message);
  // Adds the row; a row whose uid is there already is not added again (1).
  int insert(const HistoryRow& row, std::string* message);
  // The rows that pass `filter`, newest first.
  int select(const HistoryFilter& filter, std::vector<HistoryRow>* rows, std::string* message);
  // The row with `id`: 1, 0 when there is none (message empty), 0 with the
  // reason.
  int select_id(int64_t id, HistoryRow* row, std::string* message);

 private:
  int set_up();
  int add_missing_columns();
  int exec(const char* sql);
  int fail(std::string* message);

  std::string path_;
  sqlite3* db_ = nullptr;
  std::set<std::string> columns_;  // those the file has
};
