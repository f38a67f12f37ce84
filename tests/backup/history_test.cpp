// The service history on both stores (the SQLite file and a PostgreSQL
// server), the same cases on each: rows kept as added, listed newest first,
// filtered, never changed, added by several processes at once, waiting rows
// added in order and once, images kept once, the chain that finds a row
// changed behind the store's back, and the backup a restore picks.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "backup/digest.h"
#include "backup/history.h"
#include "data/image.h"
#include "tests/support/files.h"
#include "tests/support/pg.h"

namespace {

enum Engine { SQLITE, POSTGRESQL };

HistoryRow make_row(const std::string& time, const std::string& serial,
                    const std::string& operation) {
  HistoryRow row;
  row.uid = history_new_uid();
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

// A radio's memory whose checksums hold, told apart by `mark`.
HistoryImage sealed_image(const std::string& serial, uint8_t mark) {
  RadioImage image;
  std::memset(&image, 0, sizeof image);
  std::memcpy(image.bytes + IMAGE_SERIAL_NUMBER, serial.data(), serial.size());
  image.bytes[IMAGE_NAME_BLOCK] = mark;
  image_seal_all(image);
  char hex[DIGEST_HEX_SIZE];
  digest_sha256_hex(image.bytes, IMAGE_SIZE, hex);
  return {hex, std::string(reinterpret_cast<const char*>(image.bytes), IMAGE_SIZE)};
}

class History : public ::testing::TestWithParam<Engine> {
 protected:
  tq_test::TempDir tmp{"history."};
  HistoryPlace place;

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    place.folder = tmp / "backups";  // made by the first row
    if (GetParam() == POSTGRESQL) {
      if (tq_test::pg_url().empty()) GTEST_SKIP() << tq_test::pg_missing();
      std::string error;
      place.url = tq_test::pg_new_database(&error);
      ASSERT_FALSE(place.url.empty()) << error;
    }
  }
  void add(const HistoryRow& row, const std::vector<HistoryImage>& images = {}) {
    std::string message;
    ASSERT_EQ(history_add(place, row, images, &message), 1) << message;
  }
  std::vector<HistoryRow> rows(const HistoryFilter& filter = {}) {
    std::vector<HistoryRow> out;
    std::string message;
    EXPECT_EQ(history_list(place, filter, &out, &message), 1) << message;
    return out;
  }
  std::vector<int64_t> ids(const HistoryFilter& filter) {
    std::vector<int64_t> out;
    for (const HistoryRow& r : rows(filter)) out.push_back(r.id);
    return out;
  }
  // SQL on the store behind the history's back: "" when it succeeded.
  std::string raw(const std::string& sql) {
    if (GetParam() == POSTGRESQL) return tq_test::pg_exec(place.url, sql);
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(history_path(place.folder).c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return error;
  }
  HistoryVerdict verify(const std::string& head = "") {
    HistoryVerdict verdict;
    std::string message;
    EXPECT_EQ(history_verify(place, head, &verdict, &message), 1) << message;
    return verdict;
  }
};

TEST_P(History, ListsNewestFirstAndFilters) {
  EXPECT_TRUE(ids({}).empty());  // nothing yet: no rows, no error
  add(make_row("2026-12-01T10:00:00Z", "SN1", "write"));
  add(make_row("2026-12-20T09:00:00Z", "SN2", "read"));
  add(make_row("2026-12-20T09:00:00Z", "SN1", "restore"));
  add(make_row("2026-11-30T23:59:59Z", "SN1", "calibration"));
  HistoryRow renamed = make_row("2026-12-21T08:00:00Z", "SN2", "write");
  renamed.serial_after = "NCF-E1";  // the write gave the radio a new serial number
  add(renamed);

  struct Case {
    HistoryFilter filter;
    std::vector<int64_t> want;
  } cases[] = {
      {{}, {5, 3, 2, 1, 4}},
      {{"SN1", "", "", 0}, {3, 1, 4}},
      {{"", "2026-12-01", "", 0}, {5, 3, 2, 1}},
      {{"SN1", "2026-12-20T09:00:00", "", 0}, {3}},
      {{"", "", "2026-12-01", 0}, {1, 4}},  // to the end of the day
      {{"", "2026-12-20", "2026-12-20T09:00", 0}, {3, 2}},
      {{"NCF-E1", "", "", 0}, {5}},  // the serial after the write
      {{"SN2", "", "", 0}, {5, 2}},  // ...and the one before it
      {{"nobody", "", "", 0}, {}},
      {{"", "", "", 1}, {1, 2, 3, 4, 5}},  // in the order they were added
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ids(c.filter), c.want) << "serial " << c.filter.serial << " since " << c.filter.since
                                     << " until " << c.filter.until;
  }

  HistoryRow row;
  std::string message;
  ASSERT_EQ(history_get(place, 3, &row, &message), 1) << message;
  const HistoryRow want = make_row("2026-12-20T09:00:00Z", "SN1", "restore");
  EXPECT_EQ(row.operation, want.operation);
  EXPECT_EQ(row.port, want.port);
  EXPECT_EQ(row.sha256_before, want.sha256_before);
  EXPECT_EQ(row.sha256_after, "");  // unknown stays unknown
  EXPECT_EQ(row.radio_state, want.radio_state);
  EXPECT_EQ(history_get(place, 99, &row, &message), 0);
  EXPECT_EQ(message, "");
}

TEST_P(History, RowsAndImagesAreNeverChangedOrRemoved) {
  add(make_row("2026-12-01T10:00:00Z", "SN1", "write"), {sealed_image("SN1", 1)});
  for (const char* sql : {"UPDATE operations SET outcome = 'fine'", "DELETE FROM operations",
                          "UPDATE images SET bytes = NULL", "DELETE FROM images"}) {
    EXPECT_NE(raw(sql), "") << sql << ": refused";
  }
  if (GetParam() == POSTGRESQL) {
    EXPECT_NE(raw("TRUNCATE operations"), "");
  }
  const std::vector<HistoryRow> kept = rows();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].outcome, "written to the radio and verified");
  std::string bytes, message;
  EXPECT_EQ(history_image(place, sealed_image("SN1", 1).sha256, &bytes, &message), 1) << message;
}

TEST_P(History, EachImageIsKeptOnceByItsHash) {
  const HistoryImage image = sealed_image("SN1", 7);
  for (int i = 0; i < 3; ++i)  // a radio read three times unchanged
    add(make_row("2026-12-01T10:00:0" + std::to_string(i) + "Z", "SN1", "read"), {image, image});
  EXPECT_EQ(rows().size(), 3u);
  const std::string count = "SELECT count(*) FROM images";
  if (GetParam() == POSTGRESQL) {
    EXPECT_EQ(tq_test::pg_value(place.url, count), "1");
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(history_path(place.folder).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, count.c_str(), -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  std::string bytes, message;
  ASSERT_EQ(history_image(place, image.sha256, &bytes, &message), 1) << message;
  EXPECT_EQ(bytes, image.bytes);
  EXPECT_EQ(history_image(place, std::string(64, '0'), &bytes, &message), 0);
  EXPECT_EQ(message, "");
}

TEST_P(History, SeveralProgramsAddAtOnce) {
  add(make_row("2026-12-01T10:00:00Z", "first", "write"));  // the store exists before the race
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
            place, make_row("2026-12-02T10:00:00Z", "W" + std::to_string(w), "write"), &message);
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
  EXPECT_EQ(ids({"W2", "", "", 0}).size(), static_cast<size_t>(ROWS));
  const HistoryVerdict verdict = verify();
  EXPECT_EQ(verdict.bad_id, 0) << verdict.why << ": one chain, whoever added";
}

TEST_P(History, AnOperationThatNeverEndedLeavesItsRow) {
  // A program that keeps its pending row and dies before its own row.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HistoryRow row = make_row("2026-12-03T10:00:00Z", "SN9", "write");
    row.outcome = "interrupted before its outcome was known";
    row.radio_state = "may be partly written: restore from /b/SN9/x.img";
    std::string path;
    _exit(history_pending_save(place.folder, row, {}, &path) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A pending row of this process, which still runs, stays pending.
  std::string mine;
  ASSERT_EQ(history_pending_save(place.folder, make_row("2026-12-04T10:00:00Z", "SN8", "write"), {},
                                 &mine),
            1);

  std::vector<HistoryRow> listed = rows();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].serial, "SN9");
  EXPECT_EQ(listed[0].outcome, "interrupted before its outcome was known");
  EXPECT_EQ(listed[0].radio_state, "may be partly written: restore from /b/SN9/x.img");
  EXPECT_EQ(rows().size(), 1u) << "adopted once";

  history_pending_drop(mine);
  add(make_row("2026-12-04T10:00:00Z", "SN8", "write"));
  EXPECT_EQ(rows().size(), 2u);
}

TEST_P(History, RowsThatWaitAreAddedInOrderAndOnce) {
  // Rows the store could not take: kept by this process, which still runs,
  // the second in place of its operation's running row; their images with
  // them (a store out of reach has not seen them).
  HistoryRow first = make_row("2026-12-05T10:00:00Z", "SN1", "write");
  HistoryRow second = make_row("2026-12-05T10:00:00Z", "SN2", "write");
  const HistoryImage image = sealed_image("SN2", 3);
  second.sha256_before = image.sha256;
  std::string a, b;
  ASSERT_EQ(history_pending_keep(place.folder, first, {}, &a), 1);
  ASSERT_EQ(history_pending_save(place.folder, second, {image}, &b), 1);
  ASSERT_NE(a, b) << "one file an operation, even within a second";
  second.outcome = "written, not verified";
  ASSERT_EQ(history_pending_keep(place.folder, second, {image}, &b), 1);
  EXPECT_EQ(history_pending_count(place.folder), 2);

  add(make_row("2026-12-05T11:00:00Z", "SN3", "read"));
  std::vector<HistoryRow> listed = rows();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2].serial, "SN1");
  EXPECT_EQ(listed[1].serial, "SN2");
  EXPECT_EQ(listed[1].outcome, "written, not verified");
  EXPECT_LT(listed[2].id, listed[1].id);
  EXPECT_LT(listed[1].id, listed[0].id) << "waiting rows go before the new one";
  EXPECT_EQ(history_pending_count(place.folder), 0);
  std::string bytes, message;
  EXPECT_EQ(history_image(place, image.sha256, &bytes, &message), 1) << message;

  // Sent again (a copy left behind by a crash between add and removal): not
  // added twice.
  ASSERT_EQ(history_pending_keep(place.folder, first, {}, &(a = "")), 1);
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(history_pending_count(place.folder), 0);
}

TEST_P(History, TheChainFindsARowChangedOrRemovedBehindTheStoresBack) {
  for (int i = 1; i <= 4; ++i)
    add(make_row("2026-12-0" + std::to_string(i) + "T10:00:00Z", "SN" + std::to_string(i), "write"),
        {sealed_image("SN", static_cast<uint8_t>(i))});
  HistoryVerdict verdict = verify();
  EXPECT_EQ(verdict.rows, 4);
  EXPECT_EQ(verdict.bad_id, 0) << verdict.why;
  EXPECT_EQ(verdict.head_id, 4);
  const std::string head = verdict.head;
  add(make_row("2026-12-05T10:00:00Z", "SN5", "read"));
  verdict = verify(head);
  EXPECT_EQ(verdict.kept_at, 4) << "the kept head is still in the chain";

  // A superuser drops the triggers and changes a row, then removes the last.
  const std::string drop =
      GetParam() == POSTGRESQL
          ? "DROP TRIGGER operations_kept ON operations; DROP TRIGGER images_kept ON images"
          : "DROP TRIGGER operations_kept_on_update; DROP TRIGGER operations_kept_on_delete;"
            "DROP TRIGGER images_kept_on_update";
  ASSERT_EQ(raw(drop), "");
  ASSERT_EQ(raw("UPDATE operations SET outcome = 'fine' WHERE id = 2"), "");
  verdict = verify();
  EXPECT_EQ(verdict.bad_id, 2);
  EXPECT_EQ(verdict.why, "its content was changed");

  ASSERT_EQ(raw("DELETE FROM operations WHERE id = 3"), "");
  verdict = verify();
  EXPECT_EQ(verdict.bad_id, 2) << "the first that does not fit";

  ASSERT_EQ(raw("DELETE FROM operations WHERE id >= 2"), "");
  verdict = verify(head);
  EXPECT_EQ(verdict.bad_id, 0) << "what is left fits...";
  EXPECT_EQ(verdict.kept_at, 0) << "...but the head kept elsewhere is gone";

  ASSERT_EQ(raw("UPDATE images SET bytes = bytes || 'x'"), "");
  verdict = verify();
  EXPECT_NE(verdict.why.find("was changed"), std::string::npos) << verdict.why;
}

// The backup a restore picks, from the history of one radio.
TEST_P(History, ARestorePicksTheLastImageReadWholeFromAKnownRadio) {
  const HistoryImage good = sealed_image("SN1", 1), written = sealed_image("NEW", 2),
                     after_failure = sealed_image("NEW", 3);
  HistoryImage damaged = sealed_image("NEW", 4);
  damaged.bytes[IMAGE_NAME_BLOCK + 1] ^= 1;  // its name block no longer adds up
  auto row = [&](const char* serial, const HistoryImage& before, const char* check,
                 const char* state, const HistoryImage* after = nullptr,
                 const char* serial_after = "") {
    HistoryRow r = make_row("2026-12-01T10:00:00Z", serial, "write");
    r.sha256_before = before.sha256;
    r.before_check = check;
    r.radio_state = state;
    r.serial_after = serial_after;
    r.sha256_after = after != nullptr ? after->sha256 : "";
    std::vector<HistoryImage> images = {before};
    if (after != nullptr) images.push_back(*after);
    add(r, images);
  };
  HistoryRow picked;
  std::string sha, bytes, message;
  EXPECT_EQ(history_last_good(place, "SN1", &picked, &sha, &bytes, &message), 0);
  EXPECT_EQ(message, "") << "no history of the radio: nothing to pick";

  // Read whole; written with a new serial and verified; then a write that
  // broke off, whose radio a later read found whole but cannot vouch for; a
  // read of the damaged radio. The backup before the failed write is the
  // one, under either serial.
  row("SN1", good, "hold", "unchanged (read only)");
  row("SN1", good, "hold", "holds the image written", &written, "NEW");
  row("NEW", written, "hold", "partly written: restore from /b/x.img");
  row("NEW", after_failure, "hold", "unchanged (read only)");
  row("NEW", damaged, "fail in: name block", "unchanged (read only)");
  for (const char* serial : {"NEW", "SN1"}) {
    ASSERT_EQ(history_last_good(place, serial, &picked, &sha, &bytes, &message), 1) << message;
    EXPECT_EQ(sha, written.sha256) << serial;
    EXPECT_EQ(picked.id, 3) << serial;
    EXPECT_TRUE(bytes == written.bytes);
  }
  std::vector<std::string> serials;
  ASSERT_EQ(history_serials_of(place, "SN1", &serials, &message), 1);
  EXPECT_EQ(serials, (std::vector<std::string>{"NEW", "SN1"}));
  EXPECT_TRUE(history_same_radio(place, "NEW", "SN1"));
  EXPECT_FALSE(history_same_radio(place, "SN1", "SN2"));
  EXPECT_FALSE(history_same_radio(place, "SN1", ""));
  HistoryRow last;
  ASSERT_EQ(history_last_known(place, "SN1", &last, &sha, &message), 1) << message;
  EXPECT_EQ(last.id, 5);
  EXPECT_EQ(sha, damaged.sha256) << "what the radio was last read holding";

  // A read of the radio once it is known again counts.
  row("NEW", after_failure, "hold", "unchanged (read only)");
  ASSERT_EQ(history_last_good(place, "SN1", &picked, &sha, &bytes, &message), 1) << message;
  EXPECT_EQ(sha, after_failure.sha256);
  EXPECT_EQ(picked.id, 6);
}

INSTANTIATE_TEST_SUITE_P(Stores, History, ::testing::Values(SQLITE, POSTGRESQL),
                         [](const ::testing::TestParamInfo<Engine>& engine) {
                           return engine.param == SQLITE ? "SQLite" : "PostgreSQL";
                         });

// What only the file has.
class HistoryFile : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"history."};
  std::string folder;
  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    folder = tmp / "backups";
  }
};

TEST_F(HistoryFile, TheFirstRowMakesTheFoldersAboveItAndTheLog) {
  // A fresh home: neither the data folder nor the backups folder exists
  // (a write with --no-backup makes no backup to make them first).
  folder = tmp / "share/zantq/backups";
  std::string message;
  ASSERT_EQ(history_add(folder, make_row("2026-01-01T00:00:00Z", "1", "write"), &message), 1)
      << message;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(history_path(folder).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(HistoryFile, AFileOfAnEarlierVersionKeepsItsRowsAndTakesNewOnes) {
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
  std::vector<HistoryRow> rows;
  std::string message;
  ASSERT_EQ(history_list(folder, {"OLD", "", "", 0}, &rows, &message), 1) << message;
  EXPECT_EQ(rows.size(), 1u) << "read as it is";
  ASSERT_EQ(history_add(folder, make_row("2026-12-01T10:00:00Z", "NEW", "write"), &message), 1)
      << message;
  HistoryRow row;
  ASSERT_EQ(history_get(folder, 2, &row, &message), 1) << message;
  EXPECT_EQ(row.port, "/dev/ttyUSB0");
  ASSERT_EQ(history_get(folder, 1, &row, &message), 1) << message;
  EXPECT_EQ(row.serial, "OLD");
  HistoryVerdict verdict;
  ASSERT_EQ(history_verify(folder, "", &verdict, &message), 1) << message;
  EXPECT_EQ(verdict.unchained, 1);
  EXPECT_EQ(verdict.bad_id, 0) << verdict.why;
}

}  // namespace
