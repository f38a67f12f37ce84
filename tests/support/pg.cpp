// The test run's PostgreSQL server and a database a test.
#include "tests/support/pg.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "tests/support/files.h"

namespace tq_test {

namespace {

// Cuts newlines and spaces at the end only. A text of nothing else becomes "", which the callers
// take as no url, no reason or no error.
std::string trimmed(const std::string& text) {
  std::string out = text;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

std::string pg_state() { return std::string(TQ_TEST_BUILD_DIR) + "/pg-server"; }

std::string pg_url() { return trimmed(read_text(pg_state() + "/url")); }

std::string pg_missing() {
  const std::string why = trimmed(read_text(pg_state() + "/missing"));
  return why.empty() ? "no PostgreSQL server for the tests (the pg fixture did not run)" : why;
}

std::string pg_exec(const std::string& url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = PQerrorMessage(conn);
  } else {
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    // Both count as success: a statement without rows, such as CREATE DATABASE, gives COMMAND_OK
    // and a SELECT gives TUPLES_OK.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) error = PQerrorMessage(conn);
    PQclear(result);
  }
  // libpq wants PQfinish after a failed connection too. The message was copied into the string
  // before this frees it.
  PQfinish(conn);
  return trimmed(error);
}

std::string pg_value(const std::string& url, const std::string& sql) {
  PGconn* conn = PQconnectdb(url.c_str());
  std::string value;
  if (PQstatus(conn) == CONNECTION_OK) {
    PGresult* result = PQexec(conn, sql.c_str());
    // A NULL in that place also comes back as "", so a caller cannot tell it from no row.
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
      value = PQgetvalue(result, 0, 0);
    PQclear(result);
  }
  PQfinish(conn);
  return value;
}

std::string pg_new_database(std::string* error) {
  // The process id keeps test processes that share the server apart, the counter the databases
  // within one process: t4242_0, then t4242_1.
  static std::atomic<int> count{0};
  const std::string url = pg_url();
  const std::string name =
      "t" + std::to_string(getpid()) + "_" + std::to_string(count.fetch_add(1));
  *error = pg_exec(url, "CREATE DATABASE " + name);
  if (!error->empty()) return "";
  // "postgresql://zantq@/postgres?host=DIR": the database is the path.
  const size_t path = url.find("/postgres?");
  // Keeps the url up to and including the slash and skips the 9 characters of "/postgres", so
  // "/postgres?host=DIR" becomes "/t4242_0?host=DIR". The url must contain "/postgres?".
  return url.substr(0, path + 1) + name + url.substr(path + 9);
}

int pg_server(const std::string& action, const std::string& state) {
  const std::string command =
      "sh " + shell_quote(std::string(TQ_TEST_SOURCE_DIR) + "/tests/support/pg_server.sh") + " " +
      action + " " + shell_quote(state);
  return std::system(command.c_str());
}

}  // namespace tq_test
