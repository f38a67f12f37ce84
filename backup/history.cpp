// The service history in SQLite.
#include "backup/history.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "backup/backup.h"
#include "data/encoding.h"
#include "data/image.h"
#include "platform/store.h"

namespace {

// The columns after id, in the order of HistoryRow; written once for the
// schema, the insert and the select.
struct Column {
  const char* name;
  // A pointer to the member, so that loops over COLUMNS can read or fill any text of a row without
  // naming it.
  std::string HistoryRow::*field;
  int required;  // NOT NULL
};
// The order fixes the select's column numbers and the insert's parameters, and the names are also
// the keys of pending files. CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so a
// column added here does not appear in databases already made.
const Column COLUMNS[] = {
    {"time", &HistoryRow::time, 1},
    {"program", &HistoryRow::program, 1},
    {"operation", &HistoryRow::operation, 1},
    {"port", &HistoryRow::port, 0},
    {"serial", &HistoryRow::serial, 0},
    {"radio_type", &HistoryRow::radio_type, 0},
    {"freq_range", &HistoryRow::freq_range, 0},
    {"sha256_before", &HistoryRow::sha256_before, 0},
    {"sha256_after", &HistoryRow::sha256_after, 0},
    {"backup", &HistoryRow::backup, 0},
    {"source", &HistoryRow::source, 0},
    {"outcome", &HistoryRow::outcome, 1},
    {"radio_state", &HistoryRow::radio_state, 0},
};
constexpr int COLUMN_COUNT = sizeof COLUMNS / sizeof COLUMNS[0];
static_assert(COLUMN_COUNT == 13, "thirteen columns after id");

// Indexed by image_radio_type; history_describe_radio checks for 0 to 3 first.
const char* const RADIO_TYPE_NAMES[4] = {"LOM scan", "LOM system", "RXN scan", "RXN system"};

std::string schema() {
  std::string sql = "CREATE TABLE IF NOT EXISTS operations (id INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const Column& c : COLUMNS) {
    sql += ", ";
    sql += c.name;
    sql += c.required ? " TEXT NOT NULL" : " TEXT";
  }
  // Every statement has IF NOT EXISTS because the whole text runs at each opening for writing. The
  // triggers abort an UPDATE or DELETE from any program that opens the database, not just from
  // this code.
  sql +=
      ");"
      "CREATE INDEX IF NOT EXISTS operations_serial ON operations(serial);"
      "CREATE TRIGGER IF NOT EXISTS operations_kept_on_update BEFORE UPDATE ON operations "
      "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;"
      "CREATE TRIGGER IF NOT EXISTS operations_kept_on_delete BEFORE DELETE ON operations "
      "BEGIN SELECT RAISE(ABORT, 'history rows are only added'); END;";
  return sql;
}

std::string select_columns() {
  std::string sql = "SELECT id";
  for (const Column& c : COLUMNS) {
    sql += ", ";
    sql += c.name;
  }
  return sql + " FROM operations";
}

// The open database, closed when it goes.
class Database {
  static constexpr int SET_UP_PAUSE_MS = 20;

 public:
  ~Database() {
    // A failed sqlite3_open_v2 usually still leaves a handle, which must be closed too. Statements
    // have to be finalised before this, so callers declare their Statement after the Database:
    // locals are destroyed in reverse order.
    if (db_ != nullptr) sqlite3_close(db_);
  }
  // Opens (and with `create`, makes) the database; 0 with `message` set.
  int open(const std::string& folder, int create, std::string* message) {
    const std::string path = history_path(folder);
    // Without `create` a missing database is an error instead of a new empty file. The journal
    // mode is stored in the database itself, so readers need not set it.
    const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK)
      return fail(path, message);
    // Set before set_up, whose statements may already meet another program's lock.
    sqlite3_busy_timeout(db_, HISTORY_BUSY_TIMEOUT_MS);
    if (create && !set_up()) return fail(path, message);
    return 1;
  }
  // The write-ahead log and the schema. Two programs making the database at
  // the same moment may find it locked in a way the busy time-out does not
  // wait out (the change of journal mode): they try again for as long.
  int set_up() {
    const std::string sql = schema();
    for (int waited = 0;; waited += SET_UP_PAUSE_MS) {
      if (exec("PRAGMA journal_mode=WAL") && exec(sql.c_str())) return 1;
      // The low byte is the primary code; extended codes carry detail above it. Only busy and
      // locked are worth another try. With 20 ms pauses and a limit of 10000, the loop gives up
      // after 500 pauses, not counting time spent waiting inside SQLite.
      const int code = sqlite3_errcode(db_) & 0xFF;
      if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || waited >= HISTORY_BUSY_TIMEOUT_MS)
        return 0;
      sqlite3_sleep(SET_UP_PAUSE_MS);
    }
  }
  int exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Gives 0 so that callers can return it directly. The text is that of the handle's latest error,
  // so call it before using the handle for anything else.
  int fail(const std::string& path, std::string* message) {
    *message = "history " + path + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open");
    return 0;
  }
  sqlite3* db() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement, finalised when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    // A null statement marks the failure, and callers test get() before they bind. Finalising a
    // null statement does nothing, so the destructor needs no check.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  sqlite3_stmt* get() const { return stmt_; }
  // Empty becomes NULL, which serves both uses: an unknown text in an insert, and a filter that is
  // off in history_list. SQLITE_TRANSIENT makes SQLite copy the text, so the string may go before
  // the statement runs.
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
  for (int i = 0; i < COLUMN_COUNT; ++i) {
    // The id is column 0, so COLUMNS[i] is column i + 1. NULL turns back into the empty text that
    // bind_text stored it from.
    const unsigned char* text = sqlite3_column_text(stmt, i + 1);
    row.*COLUMNS[i].field = text != nullptr ? reinterpret_cast<const char*>(text) : "";
  }
  return row;
}

constexpr const char* PENDING_FOLDER = "pending";

// Keeps each value on one line of a pending file, which is read line by line. The backslash is
// doubled so that a real backslash before an "n" does not come back as a line break.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Takes escapes in pairs from the left: two backslashes and an "n" give one backslash and an "n",
// not a line break. A single backslash at the very end is kept.
std::string unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

// The row of a pending file; 0 when it is not one.
int read_pending(const std::string& path, HistoryRow* row) {
  std::ifstream in(path);
  if (!in) return 0;
  std::string line;
  while (std::getline(in, line)) {
    // The first '=' ends the name, so a value may hold more of them. Lines without one and names
    // not in COLUMNS are passed over.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    for (const Column& c : COLUMNS)
      if (name == c.name) (*row).*c.field = unescaped(line.substr(equals + 1));
  }
  // Time and program are required columns; a file without both is not taken for a row and stays
  // where it is.
  return !row->time.empty() && !row->program.empty();
}

int insert_row(sqlite3* db, const HistoryRow& row);

// Adds the pending rows whose programs are gone ("PID.anything.row").
void adopt_pending(sqlite3* db, const std::string& folder) {
  const std::string pending = folder + "/" + PENDING_FOLDER;
  DIR* dir = opendir(pending.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".row") != 0) continue;
    // Reads up to the first dot: "1234.99.row" gives 1234, and a name that starts with no number
    // gives 0.
    const long pid = std::strtol(name.c_str(), nullptr, 10);
    // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does, under
    // another user. The test for pid > 0 matters because kill takes 0 and negative numbers as
    // process groups.
    if (pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))
      continue;  // still running
    const std::string path = pending + "/" + name;
    HistoryRow row;
    // The file goes only once its row is in the database, so a failed insert leaves it for the
    // next call.
    if (read_pending(path, &row) && insert_row(db, row)) unlink(path.c_str());
  }
  closedir(dir);
}

int insert_row(sqlite3* db, const HistoryRow& row) {
  std::string sql = "INSERT INTO operations (";
  std::string values = ") VALUES (";
  for (int i = 0; i < COLUMN_COUNT; ++i) {
    // The id is left out so that SQLite gives the next one; row.id is ignored. The loop builds
    // "time, program, ..." and "?, ?, ..." side by side, which keeps names and parameters in step.
    sql += (i ? ", " : "") + std::string(COLUMNS[i].name);
    values += i ? ", ?" : "?";
  }
  Statement insert(db, sql + values + ")");
  if (insert.get() == nullptr) return 0;
  for (int i = 0; i < COLUMN_COUNT; ++i) {
    const std::string& text = row.*COLUMNS[i].field;
    // A required column is never NULL: an unknown value is stored as "".
    if (COLUMNS[i].required && text.empty())
      sqlite3_bind_text(insert.get(), i + 1, "", 0, SQLITE_STATIC);
    else
      insert.bind_text(i + 1, text);
  }
  return sqlite3_step(insert.get()) == SQLITE_DONE;
}

int database_exists(const std::string& folder) {
  struct stat info;
  return stat(history_path(folder).c_str(), &info) == 0;
}

}  // namespace

std::string history_time_text(int64_t seconds_since_epoch) {
  const time_t when = static_cast<time_t>(seconds_since_epoch);
  struct tm utc;
  char text[32] = "";
  // Fixed width from year to second makes text order the same as time order, which the listing's
  // sort and its `since` comparison rely on. A time that cannot be converted gives "".
  if (gmtime_r(&when, &utc) != nullptr) strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string history_path(const std::string& folder) { return folder + "/" + BACKUP_HISTORY_NAME; }

int history_add(const std::string& folder, const HistoryRow& row, std::string* message) {
  if (!store_make_folders(folder.c_str())) {
    *message = "history " + history_path(folder) + ": " + std::strerror(errno);
    return 0;
  }
  Database database;
  if (!database.open(folder, 1, message)) return 0;
  // Adopted rows go in before the new one and get lower ids. A pending row of the calling program
  // itself is left alone, as its process is still running. Trouble with adopting does not fail the
  // add.
  adopt_pending(database.db(), folder);
  if (!insert_row(database.db(), row)) return database.fail(history_path(folder), message);
  return 1;
}

int history_pending_save(const std::string& folder, const HistoryRow& row, std::string* path) {
  const std::string pending = folder + "/" + PENDING_FOLDER;
  if (!store_make_folders(pending.c_str())) return 0;
  std::string text;
  for (const Column& c : COLUMNS) text += std::string(c.name) + "=" + escaped(row.*c.field) + "\n";
  *path = pending + "/" + std::to_string(getpid()) + "." + std::to_string(time(nullptr)) + ".row";
  if (store_file(path->c_str(), text.data(), text.size())) return 1;
  // Leaves no name behind for a file that was not stored; history_pending_drop does nothing with
  // an empty path.
  path->clear();
  return 0;
}

void history_pending_drop(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

int history_list(const std::string& folder, const HistoryFilter& filter,
                 std::vector<HistoryRow>* rows, std::string* message) {
  rows->clear();
  struct stat info;
  // Adopting needs write access, so it is tried only when there is a pending folder, and its
  // errors are dropped: someone who may only read still gets the list. The writer is closed at the
  // end of this block, before the read-only opening.
  if (stat((folder + "/" + PENDING_FOLDER).c_str(), &info) == 0) {
    Database writer;
    std::string ignored;
    if (writer.open(folder, 1, &ignored)) adopt_pending(writer.db(), folder);
  }
  // Tested after adopting, which may have just made the database.
  if (!database_exists(folder)) return 1;
  Database database;
  if (!database.open(folder, 0, message)) return 0;
  // A numbered parameter is bound once though it is used twice; when it is NULL, its condition
  // lets every row pass. The id settles the order of rows from the same second.
  Statement select(database.db(),
                   select_columns() +
                       " WHERE (?1 IS NULL OR serial = ?1) AND (?2 IS NULL OR time >= ?2)"
                       " ORDER BY time DESC, id DESC");
  if (select.get() == nullptr) return database.fail(history_path(folder), message);
  select.bind_text(1, filter.serial);
  select.bind_text(2, filter.since);
  int step;
  while ((step = sqlite3_step(select.get())) == SQLITE_ROW) rows->push_back(row_of(select.get()));
  // Anything but DONE means the reading broke off; `rows` may then hold the part read so far.
  if (step != SQLITE_DONE) return database.fail(history_path(folder), message);
  return 1;
}

int history_get(const std::string& folder, int64_t id, HistoryRow* row, std::string* message) {
  // An empty message with a result of 0 is how the caller tells "no such row" from a failure, so
  // old text must not stay in it.
  message->clear();
  if (!database_exists(folder)) return 0;
  Database database;
  if (!database.open(folder, 0, message)) return 0;
  Statement select(database.db(), select_columns() + " WHERE id = ?1");
  if (select.get() == nullptr) return database.fail(history_path(folder), message);
  sqlite3_bind_int64(select.get(), 1, id);
  const int step = sqlite3_step(select.get());
  if (step == SQLITE_ROW) {
    *row = row_of(select.get());
    return 1;
  }
  if (step != SQLITE_DONE) return database.fail(history_path(folder), message);
  return 0;
}

void history_describe_radio(const uint8_t* image, HistoryRow* row) {
  // At worst each of the 12 bytes becomes four characters such as "\x1F", which makes 48 and a
  // NUL.
  char serial[4 * BACKUP_SERIAL_SIZE + 1];
  backup_serial_text(image, serial, sizeof serial);
  row->serial = serial;
  const int type = image_radio_type(image[IMAGE_TYPE_RANGE]);
  const int range = image_frequency_range(image[IMAGE_TYPE_RANGE]);
  char text[64];
  if (type >= 0 && type < 4)
    row->radio_type = RADIO_TYPE_NAMES[type];
  else {
    std::snprintf(text, sizeof text, "unknown (type/range byte %02X)", image[IMAGE_TYPE_RANGE]);
    row->radio_type = text;
  }
  // The check must come first, since `range` is used as an index into FREQ_RANGES; a number
  // outside it is named as unknown instead.
  if (freq_range_valid(range)) {
    std::snprintf(text, sizeof text, "%d: %s %s MHz", range, FREQ_RANGES[range].band,
                  FREQ_RANGES[range].text);
    row->freq_range = text;
  } else {
    std::snprintf(text, sizeof text, "unknown (%d)", range);
    row->freq_range = text;
  }
}
