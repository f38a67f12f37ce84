// The SQLite store of the service history.
#include "backup/history_sqlite.h"

#include <sys/stat.h>

#include <set>

#include <sqlite3.h>

#include "backup/history.h"

namespace {

constexpr int SET_UP_PAUSE_MS = 20;

std::string schema() {
  std::string sql = "CREATE TABLE IF NOT EXISTS operations (id INTEGER PRIMARY KEY AUTOINCREMENT";
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    sql += ", ";
    sql += HISTORY_COLUMNS[i].name;
    sql += HISTORY_COLUMNS[i].required ? " TEXT NOT NULL" : " TEXT";
  }
  return sql + ");";
}

// After the columns: those of an older file are added first.
const char INDEXES_AND_TRIGGERS[] =
    "CREATE INDEX IF NOT EXISTS operations_serial ON operations(serial);"
    "CREATE UNIQUE INDEX IF NOT EXISTS operations_uid ON operations(uid);"
    "CREATE TRIGGER IF NOT EXISTS operations_kept_on_update BEFORE UPDATE ON operations "
    "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;"
    "CREATE TRIGGER IF NOT EXISTS operations_kept_on_delete BEFORE DELETE ON operations "
    "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;";

// The columns of a file (an older one lacks the newer columns). Empty when
// the table cannot be read.
std::set<std::string> columns_of(sqlite3* db);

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

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

HistoryRow row_of(sqlite3_stmt* stmt) {
  HistoryRow row;
  row.id = sqlite3_column_int64(stmt, 0);
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    const unsigned char* text = sqlite3_column_text(stmt, i + 1);
    row.*HISTORY_COLUMNS[i].field = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }
  return row;
}

std::set<std::string> columns_of(sqlite3* db) {
  std::set<std::string> have;
  Statement info(db, "PRAGMA table_info(operations)");
  if (info.get() == nullptr) return have;
  while (sqlite3_step(info.get()) == SQLITE_ROW)
    have.insert(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
  return have;
}

}  // namespace

SqliteHistory::~SqliteHistory() {
  if (db_ != nullptr) sqlite3_close(db_);
}

int SqliteHistory::exists() const {
  struct stat info;
  return stat(path_.c_str(), &info) == 0;
}

int SqliteHistory::open(int create, std::string* message) {
  const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) return fail(message);
  sqlite3_busy_timeout(db_, HISTORY_BUSY_TIMEOUT_MS);
  if (create && !set_up()) return fail(message);
  columns_ = columns_of(db_);
  return 1;
}

// The write-ahead log and the schema. Two programs making the database at
// the same moment may find it locked in a way the busy time-out does not
// wait out (the change of journal mode): they try again for as long.
int SqliteHistory::set_up() {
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
int SqliteHistory::add_missing_columns() {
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

int SqliteHistory::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int SqliteHistory::fail(std::string* message) {
  *message = "history " + path_ + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open");
  return 0;
}

int SqliteHistory::insert(const HistoryRow& row, std::string* message) {
  std::string sql = "INSERT INTO operations (";
  std::string values = ") VALUES (";
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    sql += (i ? ", " : "") + std::string(HISTORY_COLUMNS[i].name);
    values += i ? ", ?" : "?";
  }
  Statement insert(db_, sql + values + ") ON CONFLICT(uid) DO NOTHING");
  if (insert.get() == nullptr) return fail(message);
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    const std::string& text = row.*HISTORY_COLUMNS[i].field;
    if (HISTORY_COLUMNS[i].required && text.empty())
      sqlite3_bind_text(insert.get(), i + 1, "", 0, SQLITE_STATIC);
    else
      insert.bind_text(i + 1, text);
  }
  if (sqlite3_step(insert.get()) != SQLITE_DONE) return fail(message);
  return 1;
}

int SqliteHistory::select(const HistoryFilter& filter, std::vector<HistoryRow>* rows,
                          std::string* message) {
  Statement select(db_, select_columns(columns_) +
                            " WHERE (?1 IS NULL OR serial = ?1) AND (?2 IS NULL OR time >= ?2)"
                            " ORDER BY time DESC, id DESC");
  if (select.get() == nullptr) return fail(message);
  select.bind_text(1, filter.serial);
  select.bind_text(2, filter.since);
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) rows->push_back(row_of(select.get()));
  if (step != SQLITE_DONE) return fail(message);
  return 1;
}

int SqliteHistory::select_id(int64_t id, HistoryRow* row, std::string* message) {
  Statement select(db_, select_columns(columns_) + " WHERE id = ?1");
  if (select.get() == nullptr) return fail(message);
  sqlite3_bind_int64(select.get(), 1, id);
  const int step = sqlite3_step(select.get());
  if (step == SQLITE_ROW) {
    *row = row_of(select.get());
    return 1;
  }
  if (step != SQLITE_DONE) return fail(message);
  return 0;
}
