// The service history: one row per operation on a radio, kept in the store
// the settings name (the SQLite file beside the backups, or a PostgreSQL
// server the benches share), with every image it names. Rows are only ever
// added. A row the store cannot take now (locked, damaged, the server out of
// reach) waits on this machine's disk and is added at the next use, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backup/history_pending.h"
#include "backup/history_row.h"
#include "backup/history_store.h"

constexpr int HISTORY_BUSY_TIMEOUT_MS = 10000;

// Where the history is.
struct HistoryPlace {
  std::string folder;  // the backup folder: history.sqlite and the pending rows in it
  std::string url;     // a PostgreSQL server ("postgresql://..."), or "" for the file
  // A folder alone is the place of its SQLite file.
  HistoryPlace(std::string folder_ = "",
               std::string url_ = "")  // NOLINT(google-explicit-constructor)
      : folder(std::move(folder_)), url(std::move(url_)) {}
  HistoryPlace(const char* folder_)  // NOLINT(google-explicit-constructor)
      : folder(folder_) {}
};

// The SQLite file in `folder`.
std::string history_path(const std::string& folder);

// Where the store is, as messages name it: "/x/history.sqlite", or the
// server's url without its password.
std::string history_location(const HistoryPlace& place);

// Adds the row and its images (the memory before and after) to the store,
// after the rows that wait in the folder's pending folder. Returns 1, or 0
// with the reason in `message`.
int history_add(const HistoryPlace& place, const HistoryRow& row,
                const std::vector<HistoryImage>& images, std::string* message);
inline int history_add(const HistoryPlace& place, const HistoryRow& row, std::string* message) {
  return history_add(place, row, {}, message);
}

// The rows that pass `filter` (the rows that wait are added first where
// they can be). Returns 1, or 0 with the reason in `message`; a store that
// was never written has no rows (1).
int history_list(const HistoryPlace& place, const HistoryFilter& filter,
                 std::vector<HistoryRow>* rows, std::string* message);

// The row with `id`. Returns 1, 0 when there is none (message empty), or 0
// with the reason in `message`.
int history_get(const HistoryPlace& place, int64_t id, HistoryRow* row, std::string* message);

// The image with this SHA-256: from the store, else from the backup file a
// row names when it is on this disk and still holds it. Returns 1, 0 when
// there is none (message empty), or 0 with the reason.
int history_image(const HistoryPlace& place, const std::string& sha256, std::string* bytes,
                  std::string* message);

// What the check of the chain found.
struct HistoryVerdict {
  int64_t rows = 0;       // rows walked
  int64_t unchained = 0;  // rows added before rows were chained (not checked)
  int64_t bad_id = 0;     // the first row that does not fit, 0 when all do
  std::string why;        // what is wrong with it, or with an image
  int64_t head_id = 0;    // the last row and its hash: the head to keep elsewhere
  std::string head;
  int64_t kept_at = 0;  // the row the kept head names (0: not in the chain)
};

// Walks the chain from its first row: each row's hash must be that of its
// content and the hash of the row before it, and each image must have the
// hash it is kept by. With `kept_head` (a head printed earlier) the chain
// must hold it. Returns 1 when walked (the verdict says what was found), or
// 0 with the reason in `message`.
int history_verify(const HistoryPlace& place, const std::string& kept_head, HistoryVerdict* verdict,
                   std::string* message);

// The serial numbers the history knows for the radio that held `serial`:
// itself and every serial a write gave it or took from it. Returns 1, or 0
// with the reason in `message`.
int history_serials_of(const HistoryPlace& place, const std::string& serial,
                       std::vector<std::string>* serials, std::string* message);

// 1 when the history links the serial numbers `a` and `b` (neither empty)
// as one radio's; 0 when it does not or cannot say.
int history_same_radio(const HistoryPlace& place, const std::string& a, const std::string& b);

// The backup a restore of the radio with `serial` puts back: the newest
// image of the radio (under any of its serials) that was read whole with
// its checksums holding, or written and read back equal, and never the read
// of a radio a write had left in doubt. Returns 1 with the row it came from
// and the image, 0 when there is none (message empty), or 0 with the
// reason.
int history_last_good(const HistoryPlace& place, const std::string& serial, HistoryRow* row,
                      std::string* sha256, std::string* bytes, std::string* message);

// The newest row of the radio with `serial` (under any of its serials) and
// the image it left the radio holding ("" when it left it in doubt).
// Returns 1, 0 when the history has no row of it (message empty), or 0 with
// the reason.
int history_last_known(const HistoryPlace& place, const std::string& serial, HistoryRow* row,
                       std::string* sha256, std::string* message);
