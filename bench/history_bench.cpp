// The service history with 100,000 rows on each store (the SQLite file and a
// PostgreSQL server the benchmark starts for itself): `radhistory --serial
// S` as a user runs it (the whole process), the same lookup in-process, and
// eight benches adding rows at once (rows a second; any failed row, or a
// chain that does not hold afterwards, is an error).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backup/history.h"

extern char** environ;

namespace {

constexpr int ROWS = 100000;
constexpr int SERIALS = 10000;  // ten rows a radio
constexpr int BENCHES = 8;
constexpr int ROWS_PER_BENCH = 25;

// The base folder is made on the first call and kept for the run, so every store and the server
// share it. If mkdtemp fails, the names fall directly under /tmp.
std::string folder_of(const char* name) {
  static std::string base;
  if (base.empty()) {
    char pattern[] = "/tmp/tq_history_bench.XXXXXX";
    base = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
  }
  return base + "/" + name;
}

// The throwaway server (stopped when the program ends), "" without one.
struct Server {
  // Must stay a member set before the constructor body runs, because the body hands this folder to
  // the script, and the destructor needs the same one to stop the server.
  std::string state = folder_of("server");
  std::string url;
  // Any failure leaves url empty, which is what the callers test before they use PostgreSQL.
  Server() {
    const std::string script = std::string(TQ_SOURCE_DIR) + "/tests/support/pg_server.sh";
    if (std::system(("sh " + script + " start " + state + " >/dev/null").c_str()) != 0) return;
    FILE* f = std::fopen((state + "/url").c_str(), "r");
    char line[4096] = "";
    // Only the first line of the file counts. fgets keeps its newline, which must go before the
    // text can serve as a connection string.
    if (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) url = line;
    if (f != nullptr) std::fclose(f);
    while (!url.empty() && url.back() == '\n') url.pop_back();
  }
  ~Server() {
    const std::string script = std::string(TQ_SOURCE_DIR) + "/tests/support/pg_server.sh";
    std::system(("sh " + script + " stop " + state).c_str());
  }
};

// Built on the first call, so a run of the SQLite cases alone starts no server.
Server& server() {
  static Server s;
  return s;
}

HistoryRow make_row(const std::string& serial) {
  HistoryRow row;
  // Each row needs its own uid; apart from the serial, the other fields are the same in every row.
  row.uid = history_new_uid();
  row.time = "2026-12-31T10:00:00Z";
  row.program = "radwrite";
  row.operation = "write";
  row.port = "/dev/ttyUSB0";
  row.serial = serial;
  row.outcome = "written to the radio and verified";
  row.radio_state = "holds the image written";
  return row;
}

// Rows made in bulk behind the store's back (the chain does not matter to
// a lookup): ten a serial number, over a year. 1 when the store holds them.
int fill(const HistoryPlace& place) {
  std::string message;
  // Goes first because the bulk INSERT below needs the table operations, which no statement here
  // creates. It also counts as one row, so the bulk part adds ROWS - 1.
  if (!history_add(place, make_row("first"), &message)) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 0;
  }
  const std::string count = std::to_string(ROWS - 1), serials = std::to_string(SERIALS);
  // The remainder spreads n over the serials: S1234 gets n = 1234, 11234 and so on to 91234, ten
  // rows. S0 gets nine, since n starts at 1.
  const std::string values = "'radwrite', 'write', '/dev/ttyUSB0', 'S' || (n % " + serials +
                             "), 'S' || (n % " + serials +
                             "), 'written to the radio and verified', 'holds the image written'";
  const std::string columns =
      "INSERT INTO operations (time, program, operation, port, serial, serial_after, outcome, "
      "radio_state) ";
  if (place.url.empty()) {
    // The recursion yields n from 1 to 99999. Days stop at 28, so each date is valid in any month:
    // n = 27 gives 2026-04-28. ANALYZE then gives the query planner statistics for the filled
    // table.
    const std::string sql =
        "WITH RECURSIVE series(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM series WHERE n < " +
        count + ") " + columns +
        "SELECT printf('2026-%02d-%02dT10:00:00Z', 1 + n % 12, 1 + n % 28), " + values +
        " FROM series; ANALYZE";
    sqlite3* db = nullptr;
    const int ok = sqlite3_open(history_path(place.folder).c_str(), &db) == SQLITE_OK &&
                   sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    // sqlite3_open normally hands back a handle even when it fails, so it is closed on both paths,
    // after the error text has been read from it.
    sqlite3_close(db);
    return ok;
  }
  // The same rows in PostgreSQL's dialect: generate_series replaces the recursion and lpad the
  // zero padding of printf.
  const std::string sql = columns +
                          "SELECT format('2026-%s-%sT10:00:00Z', lpad((1 + n % 12)::text, 2, "
                          "'0'), lpad((1 + n % 28)::text, 2, '0')), " +
                          values + " FROM generate_series(1, " + count +
                          ") AS n; ANALYZE operations";
  PGconn* conn = PQconnectdb(place.url.c_str());
  PGresult* result = PQexec(conn, sql.c_str());
  // PQexec returns the result of the last command it ran. A failed INSERT ends the string there,
  // so this one check covers both the INSERT and the ANALYZE.
  const int ok = PQresultStatus(result) == PGRES_COMMAND_OK;
  if (!ok) std::fprintf(stderr, "%s\n", PQerrorMessage(conn));
  PQclear(result);
  PQfinish(conn);
  return ok;
}

// The place of a store of ROWS rows, made once per store.
const HistoryPlace* store(int postgresql, benchmark::State& state) {
  // made holds 0 before the first try, -1 during it and after a failure, and 1 once filled.
  // Setting -1 first means a store that failed is not tried again by the next benchmark.
  static HistoryPlace places[2];
  static int made[2];
  HistoryPlace& place = places[postgresql];
  if (!made[postgresql]) {
    made[postgresql] = -1;
    place.folder = folder_of(postgresql ? "pg" : "sqlite");
    if (postgresql) {
      if (server().url.empty()) {
        state.SkipWithError("no PostgreSQL server programs");
        return nullptr;
      }
      place.url = server().url;
    }
    if (fill(place)) made[postgresql] = 1;
  }
  if (made[postgresql] != 1) {
    state.SkipWithError("the store could not be filled");
    return nullptr;
  }
  return &place;
}

void BM_RadhistorySerial(benchmark::State& state) {
  const HistoryPlace* place = store(static_cast<int>(state.range(0)), state);
  if (place == nullptr) return;
  const std::string program = std::string(TQ_PROGRAM_DIR) + "/radhistory";
  std::vector<std::string> args = {program, "--backup-dir", place->folder, "--serial", "S1234"};
  // This is the child's whole environment; nothing is inherited from the benchmark. The URL is
  // empty for the SQLite store.
  std::vector<std::string> env = {"ZANTQ_HISTORY_URL=" + place->url, "HOME=/tmp"};
  std::vector<char*> argv, envp;
  // The pointers lead into the strings of args and env, so neither vector may change until the
  // last spawn. Both pointer arrays must end with a null.
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
      state.SkipWithError("cannot start radhistory");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status, so WIFEXITED is tested first.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("radhistory failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
// Real time is needed because the work happens in the child, whose CPU time the benchmark's own
// process clock does not show.
BENCHMARK(BM_RadhistorySerial)
    ->ArgName("postgresql")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HistoryListSerial(benchmark::State& state) {
  const HistoryPlace* place = store(static_cast<int>(state.range(0)), state);
  if (place == nullptr) return;
  HistoryFilter filter;
  filter.serial = "S4321";
  for (auto _ : state) {
    std::vector<HistoryRow> rows;
    std::string message;
    // Expects 100000 / 10000 = 10 rows; S4321 has n = 4321 to 94321 in steps of 10000. A lookup
    // that finds too few rows would otherwise pass as a fast one.
    if (!history_list(*place, filter, &rows, &message) || rows.size() != ROWS / SERIALS) {
      state.SkipWithError(message.empty() ? "wrong number of rows" : message.c_str());
      break;
    }
  }
}
BENCHMARK(BM_HistoryListSerial)
    ->ArgName("postgresql")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// Eight processes adding rows to one store at once, on a store of its own.
void BM_EightBenchesAtOnce(benchmark::State& state) {
  const int postgresql = static_cast<int>(state.range(0));
  HistoryPlace place(folder_of(postgresql ? "pg8" : "sqlite8"));
  if (postgresql) {
    if (server().url.empty()) {
      state.SkipWithError("no PostgreSQL server programs");
      return;
    }
    // A database of its own: the rows made in bulk above carry no chain.
    place.url = server().url;
    PGconn* conn = PQconnectdb(place.url.c_str());
    PQclear(PQexec(conn, "CREATE DATABASE eight"));
    // Closed before the forks below, since a libpq connection must not be shared between
    // processes.
    PQfinish(conn);
    // Swaps the database name and leaves the rest of the URL alone. The 10 is the length of
    // "/postgres?", which the URL must contain: replace throws when find has no match.
    place.url.replace(place.url.find("/postgres?"), 10, "/eight?");
  }
  int failed = 0;
  for (auto _ : state) {
    pid_t children[BENCHES];
    for (int b = 0; b < BENCHES; ++b) {
      children[b] = fork();
      if (children[b] == 0) {
        int lost = 0;
        for (int i = 0; i < ROWS_PER_BENCH; ++i) {
          std::string message;
          if (!history_add(place, make_row("B" + std::to_string(b)), &message)) {
            std::fprintf(stderr, "bench %d: %s\n", b, message.c_str());
            ++lost;
          }
        }
        // _exit skips the static destructors. With a plain exit the child would run the inherited
        // Server's destructor and stop the database under its siblings.
        _exit(lost == 0 ? 0 : 1);
      }
    }
    // Waiting for all eight keeps the timed part running until the slowest is done. failed counts
    // processes, not lost rows.
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      failed += !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
  }
  // Checked after the loop, outside the timing, and only when no process failed. The call's
  // success and bad_id are separate tests.
  HistoryVerdict verdict;
  std::string message;
  if (failed > 0)
    state.SkipWithError("a bench could not add its rows");
  else if (!history_verify(place, "", &verdict, &message) || verdict.bad_id != 0)
    state.SkipWithError("the chain does not hold");
  // One iteration adds 8 * 25 = 200 rows, so three make 600.
  state.SetItemsProcessed(state.iterations() * BENCHES * ROWS_PER_BENCH);
}
BENCHMARK(BM_EightBenchesAtOnce)
    ->ArgName("postgresql")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
