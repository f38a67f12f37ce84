// The service history: the store, with the rows that wait on disk added
// before anything else.
#include "backup/history.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "backup/backup.h"
#include "backup/history_sqlite.h"
#include "platform/store.h"

namespace {

// Adds the rows that wait, oldest first; stops at the first the store does
// not take, so that they arrive in order.
void add_pending(SqliteHistory& store, const std::string& folder) {
  for (const HistoryPending& pending : history_pending_ready(folder)) {
    std::string ignored;
    if (!store.insert(pending.row, &ignored)) return;
    history_pending_drop(pending.path);
  }
}

}  // namespace

std::string history_path(const std::string& folder) { return folder + "/" + BACKUP_HISTORY_NAME; }

int history_add(const std::string& folder, const HistoryRow& row, std::string* message) {
  if (!store_make_folders(folder.c_str())) {
    *message = "history " + history_path(folder) + ": " + std::strerror(errno);
    return 0;
  }
  SqliteHistory store(history_path(folder));
  if (!store.open(1, message)) return 0;
  add_pending(store, folder);
  return store.insert(row, message);
}

int history_list(const std::string& folder, const HistoryFilter& filter,
                 std::vector<HistoryRow>* rows, std::string* message) {
  rows->clear();
  if (!history_pending_ready(folder).empty()) {
    SqliteHistory writer(history_path(folder));
    std::string ignored;
    if (writer.open(1, &ignored)) add_pending(writer, folder);
  }
  SqliteHistory store(history_path(folder));
  if (!store.exists()) return 1;
  if (!store.open(0, message)) return 0;
  return store.select(filter, rows, message);
}

int history_get(const std::string& folder, int64_t id, HistoryRow* row, std::string* message) {
  message->clear();
  SqliteHistory store(history_path(folder));
  if (!store.exists()) return 0;
  if (!store.open(0, message)) return 0;
  return store.select_id(id, row, message);
}
