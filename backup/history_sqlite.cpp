// The service history in one SQLite file (history.sqlite beside the
// backups): the store a bench has without setting anything up. Several
// programs may add rows at once (write-ahead log, a busy time-out; one
// writer at a time at the end of the chain).
#include <sys/stat.h>

#include <set>

#include <sqlite3.h>

#include "backup/history.h"
#include "backup/history_store.h"

namespace {

constexpr int SET_UP_PAUSE_MS = 20;

std::string schema() { return history_table_sql("INTEGER PRIMARY KEY AUTOINCREMENT"); }

// After the columns: those of an older file are added first.
const char INDEXES_AND_TRIGGERS[] =
    "CREATE INDEX IF NOT EXISTS operations_serial ON operations(serial);"
    "CREATE INDEX IF NOT EXISTS operations_serial_after ON operations(serial_after);"
    "CREATE UNIQUE INDEX IF NOT EXISTS operations_uid ON operations(uid);"
    "CREATE TABLE IF NOT EXISTS images (sha256 TEXT PRIMARY KEY, bytes BLOB NOT NULL);"
    "CREATE TRIGGER IF NOT EXISTS operations_kept_on_update BEFORE UPDATE ON operations "
    "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;"
    "CREATE TRIGGER IF NOT EXISTS operations_kept_on_delete BEFORE DELETE ON operations "
    "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;"
    "CREATE TRIGGER IF NOT EXISTS images_kept_on_update BEFORE UPDATE ON images "
    "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;"
    "CREATE TRIGGER IF NOT EXISTS images_kept_on_delete BEFORE DELETE ON images "
    "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;";

// The select of every column; one the file lacks is NULL.
std::string select_columns(const std::set<std::string>& have) {
  std::string sql = "SELECT id";
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    sql += ", ";
    sql += have.count(HISTORY_COLUMNS[i].name) ? HISTORY_COLUMNS[i].name : "NULL";
  }
  return sql + " FROM operations";
}

// A prepared statement, finalised when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  void bind_text(int index, const std::string& text) {
    if (text.empty())
      sqlite3_bind_null(stmt_, index);
    else
      sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()),
                        SQLITE_TRANSIENT);
  }
  std::string column_text(int index) {
    const unsigned char* text = sqlite3_column_text(stmt_, index);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                         sqlite3_column_bytes(stmt_, index))
                           : std::string();
  }
  std::string column_bytes(int index) {
    const void* bytes = sqlite3_column_blob(stmt_, index);
    return bytes != nullptr
               ? std::string(static_cast<const char*>(bytes), sqlite3_column_bytes(stmt_, index))
               : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

HistoryRow row_of(Statement& stmt) {
  HistoryRow row;
  row.id = sqlite3_column_int64(stmt.get(), 0);
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i)
    row.*HISTORY_COLUMNS[i].field = stmt.column_text(i + 1);
  return row;
}

// The columns of a file (an older one lacks the newer columns). Empty when
// the table cannot be read.
std::set<std::string> columns_of(sqlite3* db) {
  std::set<std::string> have;
  Statement info(db, "PRAGMA table_info(operations)");
  if (info.get() == nullptr) return have;
  while (sqlite3_step(info.get()) == SQLITE_ROW) have.insert(info.column_text(1));
  return have;
}

class SqliteHistory : public HistoryStore {
 public:
  explicit SqliteHistory(const std::string& path) : path_(path), name_("history " + path) {}
  ~SqliteHistory() override {
    if (db_ != nullptr) sqlite3_close(db_);
  }
  const std::string& name() const override { return name_; }

  int open(int create, std::string* message) override {
    struct stat info;
    if (!create && stat(path_.c_str(), &info) != 0) return 1;  // no file: no rows
    const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) return fail(message);
    sqlite3_busy_timeout(db_, HISTORY_BUSY_TIMEOUT_MS);
    if (create && !set_up()) return fail(message);
    columns_ = columns_of(db_);
    return 1;
  }

  int add(const HistoryRow& row, const std::vector<HistoryImage>& images,
          std::string* message) override {
    if (!exec("BEGIN IMMEDIATE")) return fail(message);
    const int added = add_in_transaction(row, images);
    if (added && exec("COMMIT")) return 1;
    fail(message);
    exec("ROLLBACK");
    return 0;
  }

  int select(const HistoryFilter& filter, std::vector<HistoryRow>* rows,
             std::string* message) override {
    if (db_ == nullptr || columns_.empty()) return 1;
    std::string sql = select_columns(columns_) + " WHERE 1";
    if (!filter.serial.empty())
      sql += columns_.count("serial_after") ? " AND (serial = ?1 OR serial_after = ?1)"
                                            : " AND serial = ?1";
    if (!filter.since.empty()) sql += " AND time >= ?2";
    if (!filter.until.empty())
      sql += " AND substr(time, 1, " + std::to_string(filter.until.size()) + ") <= ?3";
    sql += filter.oldest_first ? " ORDER BY id" : " ORDER BY time DESC, id DESC";
    Statement select(db_, sql);
    if (select.get() == nullptr) return fail(message);
    if (!filter.serial.empty()) select.bind_text(1, filter.serial);
    if (!filter.since.empty()) select.bind_text(2, filter.since);
    if (!filter.until.empty()) select.bind_text(3, filter.until);
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) rows->push_back(row_of(select));
    if (step != SQLITE_DONE) return fail(message);
    return 1;
  }

  int select_id(int64_t id, HistoryRow* row, std::string* message) override {
    message->clear();
    if (db_ == nullptr || columns_.empty()) return 0;
    Statement select(db_, select_columns(columns_) + " WHERE id = ?1");
    if (select.get() == nullptr) return fail(message);
    sqlite3_bind_int64(select.get(), 1, id);
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_ROW) {
      *row = row_of(select);
      return 1;
    }
    if (step != SQLITE_DONE) return fail(message);
    return 0;
  }

  int image(const std::string& sha256, std::string* bytes, std::string* message) override {
    message->clear();
    if (db_ == nullptr || !has_images()) return 0;
    Statement select(db_, "SELECT bytes FROM images WHERE sha256 = ?1");
    if (select.get() == nullptr) return fail(message);
    select.bind_text(1, sha256);
    const int step = sqlite3_step(select.get());
    if (step == SQLITE_ROW) {
      *bytes = select.column_bytes(0);
      return 1;
    }
    if (step != SQLITE_DONE) return fail(message);
    return 0;
  }

  int images(std::vector<HistoryImage>* all, std::string* message) override {
    if (db_ == nullptr || !has_images()) return 1;
    Statement select(db_, "SELECT sha256, bytes FROM images");
    if (select.get() == nullptr) return fail(message);
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
      all->push_back({select.column_text(0), select.column_bytes(1)});
    if (step != SQLITE_DONE) return fail(message);
    return 1;
  }

 private:
  // The write-ahead log and the schema. Two programs making the database at
  // the same moment may find it locked in a way the busy time-out does not
  // wait out (the change of journal mode): they try again for as long.
  int set_up() {
    const std::string sql = schema();
    for (int waited = 0;; waited += SET_UP_PAUSE_MS) {
      if (exec("PRAGMA journal_mode=WAL") && exec(sql.c_str()) && add_missing_columns() &&
          exec(INDEXES_AND_TRIGGERS))
        return 1;
      const int code = sqlite3_errcode(db_) & 0xFF;
      if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || waited >= HISTORY_BUSY_TIMEOUT_MS)
        return 0;
      sqlite3_sleep(SET_UP_PAUSE_MS);
    }
  }

  // A file made by an older version lacks the newer columns.
  int add_missing_columns() {
    const std::set<std::string> have = columns_of(db_);
    if (have.empty()) return 0;
    for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
      if (have.count(HISTORY_COLUMNS[i].name)) continue;
      // An added column cannot be NOT NULL without a default: older rows hold NULL.
      const std::string sql =
          std::string("ALTER TABLE operations ADD COLUMN ") + HISTORY_COLUMNS[i].name + " TEXT";
      if (!exec(sql.c_str())) return 0;
    }
    return 1;
  }

  int add_in_transaction(const HistoryRow& row, const std::vector<HistoryImage>& images) {
    if (!row.uid.empty()) {
      Statement there(db_, "SELECT 1 FROM operations WHERE uid = ?1");
      if (there.get() == nullptr) return 0;
      there.bind_text(1, row.uid);
      const int step = sqlite3_step(there.get());
      if (step == SQLITE_ROW) return 1;  // sent before
      if (step != SQLITE_DONE) return 0;
    }
    HistoryRow chained = row;
    {
      Statement last(db_, "SELECT hash FROM operations ORDER BY id DESC LIMIT 1");
      if (last.get() == nullptr) return 0;
      const int step = sqlite3_step(last.get());
      if (step == SQLITE_ROW)
        chained.prev_hash = last.column_text(0);
      else if (step != SQLITE_DONE)
        return 0;
    }
    chained.hash = history_row_hash(chained);
    std::string sql = "INSERT INTO operations (";
    std::string values = ") VALUES (";
    for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
      sql += (i ? ", " : "") + std::string(HISTORY_COLUMNS[i].name);
      values += i ? ", ?" : "?";
    }
    Statement insert(db_, sql + values + ")");
    if (insert.get() == nullptr) return 0;
    for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
      const std::string& text = chained.*HISTORY_COLUMNS[i].field;
      if (HISTORY_COLUMNS[i].required && text.empty())
        sqlite3_bind_text(insert.get(), i + 1, "", 0, SQLITE_STATIC);
      else
        insert.bind_text(i + 1, text);
    }
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return 0;
    for (const HistoryImage& image : images) {
      Statement put(db_,
                    "INSERT INTO images (sha256, bytes) VALUES (?1, ?2) "
                    "ON CONFLICT (sha256) DO NOTHING");
      if (put.get() == nullptr) return 0;
      put.bind_text(1, image.sha256);
      sqlite3_bind_blob(put.get(), 2, image.bytes.data(), static_cast<int>(image.bytes.size()),
                        SQLITE_TRANSIENT);
      if (sqlite3_step(put.get()) != SQLITE_DONE) return 0;
    }
    return 1;
  }

  int has_images() {
    Statement table(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'images'");
    return table.get() != nullptr && sqlite3_step(table.get()) == SQLITE_ROW;
  }

  int exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  int fail(std::string* message) {
    *message = name_ + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open");
    return 0;
  }

  std::string path_;
  std::string name_;
  sqlite3* db_ = nullptr;
  std::set<std::string> columns_;  // those the file has
};

}  // namespace

std::unique_ptr<HistoryStore> history_store_sqlite(const std::string& path) {
  return std::make_unique<SqliteHistory>(path);
}
