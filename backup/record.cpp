// The backup and the history row of one operation.
#include "backup/record.h"

#include <cstring>

#include "backup/digest.h"

namespace {

HistoryPlace history_place(const OperationRecord& record) {
  return HistoryPlace(record.place.folder, record.place.history_url);
}

// The length is passed explicitly because a radio's memory may hold zero bytes, where a plain C
// string would end.
HistoryImage image_of(const uint8_t* image) {
  char hex[DIGEST_HEX_SIZE];
  digest_sha256_hex(image, IMAGE_SIZE, hex);
  return {hex, std::string(reinterpret_cast<const char*>(image), IMAGE_SIZE)};
}

}  // namespace

// Must come first: it empties the saved path and have_before, which the later steps read to tell
// whether a backup and an earlier memory exist. The bytes of `before` are left as they were, so
// they count only while have_before is 1.
void record_begin(OperationRecord* record, const BackupPlace& place, const char* program,
                  const char* operation, const char* port, const char* source) {
  record->place = place;
  record->row = HistoryRow();
  record->saved.path[0] = '\0';
  record->saved.message[0] = '\0';
  record->saved.error = 0;
  record->have_before = 0;
  record->pending.clear();
  // One clock reading serves both the row's time and, in record_backup, the backup file.
  record->started = time(nullptr);
  record->row.time = history_time_text(record->started);
  record->row.uid = history_new_uid();
  record->row.program = program;
  record->row.operation = operation;
  record->row.port = port != nullptr ? port : "";
  record->row.source = source != nullptr ? source : "";
  history_describe_bench(&record->row);
}

int record_backup(OperationRecord* record, const uint8_t* image) {
  std::memcpy(record->before, image, IMAGE_SIZE);
  record->have_before = 1;
  char hex[DIGEST_HEX_SIZE];
  digest_sha256_hex(image, IMAGE_SIZE, hex);
  record->row.sha256_before = hex;
  history_describe_radio(image, &record->row);
  // With backups off this still succeeds, and the row already has its hash and radio identity;
  // saved.path stays empty, so the state words say that no backup was taken.
  if (!record->place.enabled) return 1;
  if (!backup_save(record->place, image, record->started, record->row.program.c_str(),
                   &record->saved))
    return 0;
  record->row.backup = record->saved.path;
  return 1;
}

void record_pending(OperationRecord* record, const std::string& state) {
  if (record->place.folder[0] == '\0') return;
  // A copy, so that the interrupted outcome never reaches the row that record_finish completes. It
  // carries the same uid.
  HistoryRow row = record->row;
  row.outcome = "interrupted before its outcome was known";
  row.radio_state = state;
  std::vector<HistoryImage> images;
  if (record->have_before) images.push_back(image_of(record->before));
  history_pending_save(record->place.folder, row, images, &record->pending);
}

// Call it after record_backup, since the path of the backup goes into the state.
void record_pending_write(OperationRecord* record) {
  const char* backup = record->saved.path;
  record_pending(record, backup[0] != '\0'
                             ? std::string("may be partly written: restore from ") + backup
                             : std::string("may be partly written"));
}

std::string record_partly_written(const OperationRecord& record) {
  if (record.saved.path[0] != '\0')
    return std::string("partly written: restore from ") + record.saved.path;
  return "partly written: no backup taken";
}

namespace {
// Shared by every record in the process.
RecordChangeList change_list = nullptr;
}  // namespace

void record_keep_changes(RecordChangeList describe) { change_list = describe; }

int record_finish(OperationRecord* record, const uint8_t* after, const char* outcome,
                  const std::string& state, std::string* message) {
  record->row.outcome = outcome;
  record->row.radio_state = state;
  // What is known of the memory afterwards is set anew, so with `after` null these three stay
  // empty.
  record->row.sha256_after.clear();
  record->row.changes.clear();
  record->row.serial_after.clear();
  std::vector<HistoryImage> images;
  if (record->have_before) images.push_back(image_of(record->before));
  if (after != nullptr) {
    images.push_back(image_of(after));
    record->row.sha256_after = images.back().sha256;
    record->row.serial_after = history_serial_text(after);
    if (change_list != nullptr && record->have_before)
      record->row.changes = change_list(record->before, after);
  }
  if (record->place.folder[0] == '\0') {
    *message = "no backup folder for the history";
    return 0;
  }
  // The pending file goes only once the history has the row. Should the program stop between the
  // two, the row is offered again later, and the store does not add a uid it already holds.
  if (history_add(history_place(*record), record->row, images, message)) {
    history_pending_drop(record->pending);
    record->pending.clear();
    return 1;
  }
  // Kept on this disk in place of the running operation's row, to be added
  // at the next use of the history.
  std::string kept = record->pending;
  // `kept` starts as the pending path but is a separate string, so record->pending still names the
  // earlier file if this fails.
  if (history_pending_keep(record->place.folder, record->row, images, &kept))
    *message += "; the row waits in " + kept + " and is added at the next use of the history";
  else if (!record->pending.empty())
    *message += "; only the row of an interrupted operation waits in " + record->pending;
  else
    *message += "; the row is lost";
  record->pending.clear();
  return 0;
}

// With a backup at /b/x, RECORD_DIFFERS gives "does not read back as written: restore from /b/x";
// without one it ends in ": no backup taken".
std::string record_end_state(const OperationRecord& record, RecordEnd end) {
  const std::string restore = record.saved.path[0] != '\0'
                                  ? std::string(": restore from ") + record.saved.path
                                  : ": no backup taken";
  switch (end) {
    case RECORD_UNCHANGED: return "unchanged";
    case RECORD_PARTLY: return record_partly_written(record);
    case RECORD_VERIFIED: return "holds the image written";
    case RECORD_DIFFERS: return "does not read back as written" + restore;
    case RECORD_UNREAD: return "written, not verified (the read-back failed)" + restore;
    case RECORD_UNVERIFIED: return "written, not read back";
    case RECORD_MAYBE_PARTLY: return "may be partly written" + restore;
  }
  return "";
}

// The result points into `record` or at `written`, so it is valid only as long as they are. Passed
// to record_finish as `after`, nullptr leaves the hash, serial number and changes empty.
const uint8_t* record_end_after(const OperationRecord& record, RecordEnd end,
                                const uint8_t* written) {
  if (end == RECORD_VERIFIED) return written;
  // record_finish then lists the same memory twice, before and after, which the store keeps once
  // by its hash.
  if (end == RECORD_UNCHANGED && record.have_before) return record.before;
  return nullptr;
}
