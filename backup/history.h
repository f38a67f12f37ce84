// The service history: one row per operation on a radio, kept in the store
// beside the backups. Rows are only ever added. A row the store cannot take
// now waits on this machine's disk and is added at the next use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backup/history_pending.h"
#include "backup/history_row.h"

constexpr int HISTORY_BUSY_TIMEOUT_MS = 10000;

// What a listing shows.
struct HistoryFilter {
  std::string serial;  // only this serial number ("" all)
  std::string since;   // only rows at or after this UTC time prefix ("" all)
};

// The database file in `folder`.
std::string history_path(const std::string& folder);

// Adds the row to the database in `folder` (made when missing), after the
// rows that wait in its pending folder. Returns 1, or 0 with the reason in
// `message`.
int history_add(const std::string& folder, const HistoryRow& row, std::string* message);

// The rows that pass `filter`, newest first (the rows that wait are added
// first where they can be). Returns 1, or 0 with the reason in `message`; a
// folder without a database has no rows (1).
int history_list(const std::string& folder, const HistoryFilter& filter,
                 std::vector<HistoryRow>* rows, std::string* message);

// The row with `id`. Returns 1, 0 when there is none (message empty), or 0
// with the reason in `message`.
int history_get(const std::string& folder, int64_t id, HistoryRow* row, std::string* message);
