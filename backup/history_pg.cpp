// The service history on a PostgreSQL server, through libpq.
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>

#include "backup/history_store.h"

namespace {

constexpr const char* CONNECT_TIMEOUT_S = "5";
// The advisory lock that puts one writer at a time at the end of the chain
// and sets up the schema once when several benches start together.
constexpr const char* CHAIN_LOCK = "SELECT pg_advisory_xact_lock(7361020531)";

std::string schema() {
  std::string sql = history_table_sql("BIGSERIAL PRIMARY KEY");
  // A server set up by an earlier version lacks the newer columns.
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i)
    sql += std::string("ALTER TABLE operations ADD COLUMN IF NOT EXISTS ") +
           HISTORY_COLUMNS[i].name + " TEXT;";
  sql +=
      "CREATE UNIQUE INDEX IF NOT EXISTS operations_uid ON operations(uid);"
      "CREATE INDEX IF NOT EXISTS operations_serial ON operations(serial);"
      "CREATE INDEX IF NOT EXISTS operations_serial_after ON operations(serial_after);"
      "CREATE TABLE IF NOT EXISTS images (sha256 TEXT PRIMARY KEY, bytes BYTEA NOT NULL);"
      "CREATE OR REPLACE FUNCTION history_rows_are_only_added() RETURNS trigger "
      "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'history rows are only added'; END $$;"
      "CREATE OR REPLACE TRIGGER operations_kept BEFORE UPDATE OR DELETE ON operations "
      "FOR EACH ROW EXECUTE FUNCTION history_rows_are_only_added();"
      "CREATE OR REPLACE TRIGGER operations_kept_whole BEFORE TRUNCATE ON operations "
      "FOR EACH STATEMENT EXECUTE FUNCTION history_rows_are_only_added();"
      "CREATE OR REPLACE TRIGGER images_kept BEFORE UPDATE OR DELETE ON images "
      "FOR EACH ROW EXECUTE FUNCTION history_rows_are_only_added();"
      "CREATE OR REPLACE TRIGGER images_kept_whole BEFORE TRUNCATE ON images "
      "FOR EACH STATEMENT EXECUTE FUNCTION history_rows_are_only_added();";
  return sql;
}

std::string select_columns() {
  std::string sql = "SELECT id";
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    sql += ", ";
    sql += HISTORY_COLUMNS[i].name;
  }
  return sql + " FROM operations";
}

// A result, cleared when it goes.
class Result {
 public:
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* get() const { return result_; }
  int ok() const {
    const ExecStatusType status = PQresultStatus(result_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

 private:
  PGresult* result_;
};

// The parameters of one statement: texts, NULL for "", or bytes.
class Parameters {
 public:
  void text(const std::string& value, int empty_is_null = 1) {
    values_.push_back(value);
    null_.push_back(empty_is_null && value.empty());
    binary_.push_back(0);
  }
  void bytes(const std::string& value) {
    values_.push_back(value);
    null_.push_back(0);
    binary_.push_back(1);
  }
  PGresult* exec(PGconn* conn, const std::string& sql) {
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    for (size_t i = 0; i < values_.size(); ++i) {
      pointers.push_back(null_[i] ? nullptr : values_[i].data());
      lengths.push_back(static_cast<int>(values_[i].size()));
    }
    return PQexecParams(conn, sql.c_str(), static_cast<int>(values_.size()), nullptr,
                        pointers.data(), lengths.data(), binary_.data(), 0);
  }
  int count() const { return static_cast<int>(values_.size()); }

 private:
  std::vector<std::string> values_;
  std::vector<int> null_;
  std::vector<int> binary_;
};

HistoryRow row_of(PGresult* result, int tuple) {
  HistoryRow row;
  row.id = std::strtoll(PQgetvalue(result, tuple, 0), nullptr, 10);
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i)
    row.*HISTORY_COLUMNS[i].field = PQgetvalue(result, tuple, i + 1);  // "" for NULL
  return row;
}

// The text of a libpq message on one line.
std::string one_line(const char* text) {
  std::string out = text != nullptr ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  for (char& c : out)
    if (c == '\n') c = ' ';
  return out;
}

class PostgresHistory : public HistoryStore {
 public:
  explicit PostgresHistory(const std::string& url)
      : url_(url), name_("history " + history_url_shown(url)) {}
  ~PostgresHistory() override {
    if (conn_ != nullptr) PQfinish(conn_);
  }
  const std::string& name() const override { return name_; }

  int open(int create, std::string* message) override {
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {CONNECT_TIMEOUT_S, "zantq", url_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK)
      return fail(message, "cannot reach the server: ");
    if (!exec("SET client_min_messages = warning")) return fail(message);
    if (create) {
      if (!set_up()) return fail(message);
      present_ = 1;
      return 1;
    }
    Result exists(PQexec(conn_, "SELECT to_regclass('operations') IS NOT NULL"));
    if (!exists.ok()) return fail(message);
    present_ = std::strcmp(PQgetvalue(exists.get(), 0, 0), "t") == 0;
    return 1;
  }

  int add(const HistoryRow& row, const std::vector<HistoryImage>& images,
          std::string* message) override {
    if (!exec("BEGIN") || !exec(CHAIN_LOCK)) return rollback(message);
    if (!row.uid.empty()) {
      Parameters uid;
      uid.text(row.uid);
      Result there(uid.exec(conn_, "SELECT 1 FROM operations WHERE uid = $1"));
      if (!there.ok()) return rollback(message);
      if (PQntuples(there.get()) > 0) return exec("COMMIT") ? 1 : fail(message);
    }
    Result last(PQexec(conn_, "SELECT hash FROM operations ORDER BY id DESC LIMIT 1"));
    if (!last.ok()) return rollback(message);
    HistoryRow chained = row;
    chained.prev_hash = PQntuples(last.get()) > 0 ? PQgetvalue(last.get(), 0, 0) : "";
    chained.hash = history_row_hash(chained);
    std::string sql = "INSERT INTO operations (";
    std::string values = ") VALUES (";
    Parameters parameters;
    for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
      sql += (i ? ", " : "") + std::string(HISTORY_COLUMNS[i].name);
      parameters.text(chained.*HISTORY_COLUMNS[i].field, !HISTORY_COLUMNS[i].required);
      values +=
          "$" + std::to_string(parameters.count()) + (i + 1 < HISTORY_COLUMN_COUNT ? ", " : "");
    }
    Result inserted(parameters.exec(conn_, sql + values + ")"));
    if (!inserted.ok()) return rollback(message);
    for (const HistoryImage& image : images) {
      Parameters kept;
      kept.text(image.sha256);
      kept.bytes(image.bytes);
      Result put(kept.exec(conn_,
                           "INSERT INTO images (sha256, bytes) VALUES ($1, $2) "
                           "ON CONFLICT (sha256) DO NOTHING"));
      if (!put.ok()) return rollback(message);
    }
    return exec("COMMIT") ? 1 : rollback(message);
  }

  int select(const HistoryFilter& filter, std::vector<HistoryRow>* rows,
             std::string* message) override {
    if (!present_) return 1;
    std::string sql = select_columns() + " WHERE TRUE";
    Parameters parameters;
    if (!filter.serial.empty()) {
      parameters.text(filter.serial);
      sql += " AND (serial = $1 OR serial_after = $1)";
    }
    if (!filter.since.empty()) {
      parameters.text(filter.since);
      sql += " AND time COLLATE \"C\" >= $" + std::to_string(parameters.count());
    }
    if (!filter.until.empty()) {
      parameters.text(filter.until);
      sql += " AND substr(time, 1, " + std::to_string(filter.until.size()) +
             ") COLLATE \"C\" <= $" + std::to_string(parameters.count());
    }
    sql += filter.oldest_first ? " ORDER BY id" : " ORDER BY time COLLATE \"C\" DESC, id DESC";
    Result result(parameters.exec(conn_, sql));
    if (!result.ok()) return fail(message);
    for (int t = 0; t < PQntuples(result.get()); ++t) rows->push_back(row_of(result.get(), t));
    return 1;
  }

  int select_id(int64_t id, HistoryRow* row, std::string* message) override {
    message->clear();
    if (!present_) return 0;
    Parameters parameters;
    parameters.text(std::to_string(id));
    Result result(parameters.exec(conn_, select_columns() + " WHERE id = $1"));
    if (!result.ok()) return fail(message);
    if (PQntuples(result.get()) == 0) return 0;
    *row = row_of(result.get(), 0);
    return 1;
  }

  int image(const std::string& sha256, std::string* bytes, std::string* message) override {
    message->clear();
    if (!present_) return 0;
    const char* values[] = {sha256.c_str()};
    Result result(PQexecParams(conn_, "SELECT bytes FROM images WHERE sha256 = $1", 1, nullptr,
                               values, nullptr, nullptr, 1));
    if (!result.ok()) return fail(message);
    if (PQntuples(result.get()) == 0) return 0;
    bytes->assign(PQgetvalue(result.get(), 0, 0), PQgetlength(result.get(), 0, 0));
    return 1;
  }

  int images(std::vector<HistoryImage>* all, std::string* message) override {
    if (!present_) return 1;
    Result result(PQexecParams(conn_, "SELECT sha256, bytes FROM images", 0, nullptr, nullptr,
                               nullptr, nullptr, 1));
    if (!result.ok()) return fail(message);
    for (int t = 0; t < PQntuples(result.get()); ++t)
      all->push_back(
          {std::string(PQgetvalue(result.get(), t, 0), PQgetlength(result.get(), t, 0)),
           std::string(PQgetvalue(result.get(), t, 1), PQgetlength(result.get(), t, 1))});
    return 1;
  }

 private:
  // The tables as this version has them; made or completed only when they
  // are not (the DDL takes locks every bench would wait on).
  int set_up() {
    Result have(PQexec(conn_,
                       "SELECT (SELECT count(*) FROM information_schema.columns WHERE "
                       "table_schema = current_schema() AND table_name = 'operations'), "
                       "to_regclass('images') IS NOT NULL"));
    if (have.ok() && std::atoi(PQgetvalue(have.get(), 0, 0)) == HISTORY_COLUMN_COUNT + 1 &&
        std::strcmp(PQgetvalue(have.get(), 0, 1), "t") == 0)
      return 1;
    return exec("BEGIN") && exec(CHAIN_LOCK) && exec(schema()) && exec("COMMIT");
  }

  int exec(const std::string& sql) {
    Result result(PQexec(conn_, sql.c_str()));
    return result.ok();
  }
  int fail(std::string* message, const char* what = "") {
    *message = name_ + ": " + what +
               (conn_ != nullptr ? one_line(PQerrorMessage(conn_)) : std::string("out of memory"));
    return 0;
  }
  int rollback(std::string* message) {
    fail(message);
    exec("ROLLBACK");
    return 0;
  }

  std::string url_;
  std::string name_;
  PGconn* conn_ = nullptr;
  int present_ = 0;  // the server holds the tables
};

}  // namespace

std::unique_ptr<HistoryStore> history_store_postgresql(const std::string& url) {
  return std::make_unique<PostgresHistory>(url);
}

std::string history_url_shown(const std::string& url) {
  std::string shown = url;
  // "scheme://user:password@host": the password goes.
  const size_t scheme = shown.find("://");
  if (scheme != std::string::npos) {
    const size_t start = scheme + 3;
    const size_t at = shown.find('@', start);
    const size_t slash = shown.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const size_t colon = shown.find(':', start);
      if (colon != std::string::npos && colon < at) shown.erase(colon, at - colon);
    }
  }
  // "password=..." among the parameters or in a key=value string.
  for (size_t at = shown.find("password="); at != std::string::npos;
       at = shown.find("password=", at + 1)) {
    size_t end = shown.find_first_of("& ", at);
    if (end == std::string::npos) end = shown.size();
    shown.replace(at, end - at, "password=...");
  }
  return shown;
}
