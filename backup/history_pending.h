// Rows waiting on this machine's disk to be added to the service history:
// the row an operation keeps while it runs (added by the next program that
// uses the history, should this one never finish: a signal, a crash, a power
// cut), and a finished row the store could not take at the time (locked,
// damaged or out of reach), added at the next use. Each is one file in the
// backup folder's "pending" folder, named "PID.SECONDS.N.row": unique per
// operation, whatever else runs in the same process or second.
#pragma once

#include <string>
#include <vector>

#include "backup/history_row.h"
#include "backup/history_store.h"

// Keeps the row of a running operation, with the images it names. Returns
// 1 with the file's path in `path`, or 0 (nothing kept, `path` empty).
int history_pending_save(const std::string& folder, const HistoryRow& row,
                         const std::vector<HistoryImage>& images, std::string* path);

// Keeps a finished row that could not be added: in place of the running
// operation's file when `path` names one, else in a new file. It may be
// added at once by any program. Returns 1 with the file in `path`, or 0
// (a file `path` named is left as it was).
int history_pending_keep(const std::string& folder, const HistoryRow& row,
                         const std::vector<HistoryImage>& images, std::string* path);

// Removes a pending row (its operation added its own).
void history_pending_drop(const std::string& path);

// A pending row and its file.
struct HistoryPending {
  std::string path;
  HistoryRow row;
  std::vector<HistoryImage> images;
};

// The rows that may be added now, oldest first: every finished row and the
// row of each operation whose program is gone. Files that are not rows are
// left alone.
std::vector<HistoryPending> history_pending_ready(const std::string& folder);

// How many rows wait in the folder, those of running programs included.
int history_pending_count(const std::string& folder);
