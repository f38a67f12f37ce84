// The service history: rows kept as added, listed newest first, filtered,
// never changed, and added by several processes at once.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backup/history.h"
#include "tests/support/files.h"

namespace {

HistoryRow make_row(const std::string& time, const std::string& serial,
                    const std::string& operation) {
  HistoryRow row;
  row.time = time;
  row.program = "radwrite";
  row.operation = operation;
  row.port = "/dev/ttyUSB0";
  row.serial = serial;
  row.sha256_before = std::string(64, 'a');
  row.outcome = "written to the radio and verified";
  row.radio_state = "holds the new memory";
  return row;
}

class History : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"history."};
  std::string folder;
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    folder = tmp / "backups";  // made by the first row
  }
  void add(const HistoryRow& row) {
    std::string message;
    ASSERT_EQ(history_add(folder, row, &message), 1) << message;
  }
  std::vector<int64_t> ids(const HistoryFilter& filter) {
    std::vector<HistoryRow> rows;
    std::string message;
    EXPECT_EQ(history_list(folder, filter, &rows, &message), 1) << message;
    std::vector<int64_t> out;
    for (const HistoryRow& r : rows) out.push_back(r.id);
    return out;
  }
};

TEST_F(History, ListsNewestFirstAndFilters) {
  EXPECT_TRUE(ids({}).empty());  // no database yet: no rows, no error
  add(make_row("2026-12-01T10:00:00Z", "SN1", "write"));
  add(make_row("2026-12-20T09:00:00Z", "SN2", "read"));
  add(make_row("2026-12-20T09:00:00Z", "SN1", "restore"));
  add(make_row("2026-11-30T23:59:59Z", "SN1", "calibration"));

  EXPECT_EQ(ids({}), (std::vector<int64_t>{3, 2, 1, 4}));
  EXPECT_EQ(ids({"SN1", ""}), (std::vector<int64_t>{3, 1, 4}));
  EXPECT_EQ(ids({"", "2026-12-01"}), (std::vector<int64_t>{3, 2, 1}));
  EXPECT_EQ(ids({"SN1", "2026-12-20T09:00:00"}), (std::vector<int64_t>{3}));
  EXPECT_TRUE(ids({"nobody", ""}).empty());

  HistoryRow row;
  std::string message;
  ASSERT_EQ(history_get(folder, 3, &row, &message), 1) << message;
  const HistoryRow want = make_row("2026-12-20T09:00:00Z", "SN1", "restore");
  EXPECT_EQ(row.operation, want.operation);
  EXPECT_EQ(row.port, want.port);
  EXPECT_EQ(row.sha256_before, want.sha256_before);
  EXPECT_EQ(row.sha256_after, "");  // unknown stays unknown
  EXPECT_EQ(row.radio_state, want.radio_state);
  EXPECT_EQ(history_get(folder, 99, &row, &message), 0);
  EXPECT_EQ(message, "");
}

TEST_F(History, TheFirstRowMakesTheFoldersAboveIt) {
  // A fresh home: neither the data folder nor the backups folder exists
  // (a write with --no-backup makes no backup to make them first).
  folder = tmp / "share/zantq/backups";
  add(make_row("2026-01-01T00:00:00Z", "1", "write"));
  EXPECT_EQ(ids(HistoryFilter{}).size(), 1u);
}

TEST_F(History, RowsAreNeverChangedOrRemoved) {
  add(make_row("2026-12-01T10:00:00Z", "SN1", "write"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(history_path(folder).c_str(), &db), SQLITE_OK);
  char* journal = nullptr;
  sqlite3_exec(
      db, "PRAGMA journal_mode",
      [](void* out, int, char** values, char**) {
        *static_cast<char**>(out) = sqlite3_mprintf("%s", values[0]);
        return 0;
      },
      &journal, nullptr);
  ASSERT_NE(journal, nullptr);
  EXPECT_STREQ(journal, "wal");
  sqlite3_free(journal);
  EXPECT_NE(sqlite3_exec(db, "UPDATE operations SET outcome = 'fine'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_NE(sqlite3_exec(db, "DELETE FROM operations", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  HistoryRow row;
  std::string message;
  ASSERT_EQ(history_get(folder, 1, &row, &message), 1);
  EXPECT_EQ(row.outcome, "written to the radio and verified");
}

TEST_F(History, SeveralProgramsAddAtOnce) {
  add(make_row("2026-12-01T10:00:00Z", "first", "write"));  // the database exists before the race
  constexpr int WRITERS = 4;
  constexpr int ROWS = 25;
  pid_t children[WRITERS];
  for (int w = 0; w < WRITERS; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      int failed = 0;
      for (int i = 0; i < ROWS; ++i) {
        std::string message;
        failed += !history_add(
            folder, make_row("2026-12-02T10:00:00Z", "W" + std::to_string(w), "write"), &message);
      }
      _exit(failed == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(ids({}).size(), 1u + WRITERS * ROWS);
  EXPECT_EQ(ids({"W2", ""}).size(), static_cast<size_t>(ROWS));
}

TEST_F(History, AnOperationThatNeverEndedLeavesItsRow) {
  // A program that keeps its pending row and dies before its own row.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HistoryRow row = make_row("2026-12-03T10:00:00Z", "SN9", "write");
    row.outcome = "interrupted before its outcome was known";
    row.radio_state = "may be partly written: restore from /b/SN9/x.img";
    std::string path;
    _exit(history_pending_save(folder, row, &path) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A pending row of this process, which still runs, stays pending.
  std::string mine;
  ASSERT_EQ(history_pending_save(folder, make_row("2026-12-04T10:00:00Z", "SN8", "write"), &mine),
            1);

  std::vector<HistoryRow> rows;
  std::string message;
  ASSERT_EQ(history_list(folder, {}, &rows, &message), 1) << message;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].serial, "SN9");
  EXPECT_EQ(rows[0].outcome, "interrupted before its outcome was known");
  EXPECT_EQ(rows[0].radio_state, "may be partly written: restore from /b/SN9/x.img");
  ASSERT_EQ(history_list(folder, {}, &rows, &message), 1);
  EXPECT_EQ(rows.size(), 1u) << "adopted once";

  history_pending_drop(mine);
  add(make_row("2026-12-04T10:00:00Z", "SN8", "write"));
  ASSERT_EQ(history_list(folder, {}, &rows, &message), 1);
  EXPECT_EQ(rows.size(), 2u);
}

TEST_F(History, FinishedRowsThatWaitAreAddedInOrderAndOnce) {
  // Rows the store could not take: kept by this process, which still runs,
  // the second in place of its operation's running row.
  HistoryRow first = make_row("2026-12-05T10:00:00Z", "SN1", "write");
  HistoryRow second = make_row("2026-12-05T10:00:00Z", "SN2", "write");
  first.uid = history_new_uid();
  second.uid = history_new_uid();
  std::string a, b;
  ASSERT_EQ(history_pending_keep(folder, first, &a), 1);
  ASSERT_EQ(history_pending_save(folder, second, &b), 1);
  ASSERT_NE(a, b) << "one file an operation, even within a second";
  second.outcome = "written, not verified";
  ASSERT_EQ(history_pending_keep(folder, second, &b), 1);
  EXPECT_EQ(history_pending_count(folder), 2);

  add(make_row("2026-12-05T11:00:00Z", "SN3", "read"));
  std::vector<HistoryRow> rows;
  std::string message;
  ASSERT_EQ(history_list(folder, {}, &rows, &message), 1) << message;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].serial, "SN1");
  EXPECT_EQ(rows[1].serial, "SN2");
  EXPECT_EQ(rows[1].outcome, "written, not verified");
  EXPECT_LT(rows[2].id, rows[1].id);
  EXPECT_LT(rows[1].id, rows[0].id) << "waiting rows go before the new one";
  EXPECT_EQ(history_pending_count(folder), 0);

  // Sent again (a copy left behind by a crash between add and removal): not
  // added twice.
  ASSERT_EQ(history_pending_keep(folder, first, &(a = "")), 1);
  ASSERT_EQ(history_list(folder, {}, &rows, &message), 1) << message;
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(history_pending_count(folder), 0);
}

TEST_F(History, AFileOfAnEarlierVersionKeepsItsRowsAndTakesNewOnes) {
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(history_path(folder).c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db,
                   "CREATE TABLE operations (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT "
                   "NOT NULL, program TEXT NOT NULL, operation TEXT NOT NULL, serial TEXT, "
                   "outcome TEXT NOT NULL);"
                   "INSERT INTO operations (time, program, operation, serial, outcome) VALUES "
                   "('2026-01-01T00:00:00Z', 'radread', 'read', 'OLD', 'read');",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(ids({"OLD", ""}), (std::vector<int64_t>{1})) << "read as it is";
  add(make_row("2026-12-01T10:00:00Z", "NEW", "write"));
  HistoryRow row;
  std::string message;
  ASSERT_EQ(history_get(folder, 2, &row, &message), 1) << message;
  EXPECT_EQ(row.port, "/dev/ttyUSB0");
  ASSERT_EQ(history_get(folder, 1, &row, &message), 1) << message;
  EXPECT_EQ(row.serial, "OLD");
}

}  // namespace
