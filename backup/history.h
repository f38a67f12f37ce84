// The service history: one row per operation on a radio, in the SQLite
// database history.sqlite beside the backups. Rows are only ever added; the
// database refuses a change or a removal. Several programs may add rows at
// once (write-ahead log, a busy time-out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int HISTORY_BUSY_TIMEOUT_MS = 10000;

// One operation. Texts that are not known stay empty and are stored as NULL.
struct HistoryRow {
  int64_t id = 0;          // given by the database
  std::string time;        // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::string program;     // "radwrite", "radread", "radmaint"
  std::string operation;   // what it did: "write", "restore", "read", "calibration", ...
  std::string port;        // the serial device
  std::string serial;      // the radio's serial number as text
  std::string radio_type;  // as the image's type/range byte says
  std::string freq_range;
  std::string sha256_before;  // the memory before the operation
  std::string sha256_after;   // after it, where known
  std::string backup;         // the backup file of the memory before
  std::string source;         // the personality file, text or image written
  std::string outcome;        // the program's outcome line
  std::string radio_state;    // what the radio is known to hold afterwards
};

// What a listing shows.
struct HistoryFilter {
  std::string serial;  // only this serial number ("" all)
  std::string since;   // only rows at or after this UTC time prefix ("" all)
};

// "YYYY-MM-DDTHH:MM:SSZ" of a time.
std::string history_time_text(int64_t seconds_since_epoch);

// The database file in `folder`.
std::string history_path(const std::string& folder);

// Adds the row to the database in `folder` (made when missing). Returns 1,
// or 0 with the reason in `message`.
int history_add(const std::string& folder, const HistoryRow& row, std::string* message);

// The rows that pass `filter`, newest first. Returns 1, or 0 with the reason
// in `message`; a folder without a database has no rows (1).
int history_list(const std::string& folder, const HistoryFilter& filter,
                 std::vector<HistoryRow>* rows, std::string* message);

// The row with `id`. Returns 1, 0 when there is none (message empty), or 0
// with the reason in `message`.
int history_get(const std::string& folder, int64_t id, HistoryRow* row, std::string* message);

// A row kept on disk while its operation runs, in the folder's "pending"
// folder: should the program end without adding its own row (a signal, a
// crash, a power cut), the next history_add or history_list in the folder
// adds this one once its process is gone. Returns 1 with the file's path in
// `path`, or 0 (nothing kept).
int history_pending_save(const std::string& folder, const HistoryRow& row, std::string* path);

// Removes a pending row (its operation added its own).
void history_pending_drop(const std::string& path);

// The radio's serial number, type and range of an image, as the history
// names them.
void history_describe_radio(const uint8_t* image, HistoryRow* row);
