// One store of the service history behind one interface: the SQLite file
// beside the backups (the default) or a PostgreSQL server a shop's benches
// share. Both keep the same rows, refuse a change or a removal of a row
// (triggers), keep each image once by its SHA-256, and chain the rows: each
// row holds the hash of the one before it in the store and of its own
// content (history_row_hash), given when it is added, in the order of ids.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/history_row.h"

// What a selection takes.
struct HistoryFilter {
  std::string serial;    // only rows of this serial number, before or after ("" all)
  std::string since;     // only rows at or after this UTC time prefix ("" all)
  std::string until;     // only rows up to the end of this UTC time prefix ("" all)
  int oldest_first = 0;  // in the order they were added (else newest first)
};

// A radio's memory kept in the store.
struct HistoryImage {
  std::string sha256;  // lower-case hex
  std::string bytes;
};

class HistoryStore {
 public:
  virtual ~HistoryStore() = default;
  // The store as messages name it ("history /x/history.sqlite",
  // "history postgresql://bench@server/shop"; never a password).
  virtual const std::string& name() const = 0;
  // Opens it; with `create` ready to add (made, and its schema set up, when
  // missing). A store opened to read that does not exist holds no rows.
  // Returns 1, or 0 with the reason in `message`.
  virtual int open(int create, std::string* message) = 0;
  // Adds the row (its prev_hash and hash given here) and the images it
  // names that the store does not hold yet, in one transaction. A row whose
  // uid the store holds is not added again (1).
  virtual int add(const HistoryRow& row, const std::vector<HistoryImage>& images,
                  std::string* message) = 0;
  // The rows that pass `filter`.
  virtual int select(const HistoryFilter& filter, std::vector<HistoryRow>* rows,
                     std::string* message) = 0;
  // The row with `id`: 1, 0 when there is none (message empty), 0 with the
  // reason.
  virtual int select_id(int64_t id, HistoryRow* row, std::string* message) = 0;
  // The image with this hash: 1, 0 when there is none (message empty), 0
  // with the reason.
  virtual int image(const std::string& sha256, std::string* bytes, std::string* message) = 0;
  // Every image (for the check of the chain).
  virtual int images(std::vector<HistoryImage>* all, std::string* message) = 0;
};

// The table of rows as both stores make it, with `id` its primary key
// ("CREATE TABLE IF NOT EXISTS operations (id ..., time TEXT NOT NULL, ...)").
std::string history_table_sql(const char* id);

// The store at a SQLite file.
std::unique_ptr<HistoryStore> history_store_sqlite(const std::string& path);

// The store on a PostgreSQL server at `url` ("postgresql://...", or any
// connection string libpq takes).
std::unique_ptr<HistoryStore> history_store_postgresql(const std::string& url);

// The url as messages show it: a password in it left out.
std::string history_url_shown(const std::string& url);
