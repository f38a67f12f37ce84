// One operation on a radio as the programs keep it: the backup of what the
// radio held before, and the history row that says what became of it.
#pragma once

#include <cstdint>
#include <string>

#include "backup/backup.h"
#include "backup/history.h"

struct OperationRecord {
  BackupPlace place;
  HistoryRow row;
  BackupSaved saved;  // saved.path: the backup, once made
  uint8_t before[IMAGE_SIZE];
  int have_before;  // `before` holds the radio's memory
  time_t started;
  std::string pending;  // the row kept on disk while the operation runs
};

// Starts the record of one operation: the time, what is done, on which
// device, from what (`source` may be "").
void record_begin(OperationRecord* record, const BackupPlace& place, const char* program,
                  const char* operation, const char* port, const char* source);

// Keeps `image`, the radio's whole memory before the operation: the hash,
// the radio's identity and, when backups are on, a new backup file. Returns
// 1, or 0 when the backup could not be saved (record->saved.message says
// why and names the folder).
int record_backup(OperationRecord* record, const uint8_t* image);

// From here on the radio may change: keeps on disk the row an interruption
// would leave ("interrupted", the radio `state`), for the next program that
// opens the history to add should this one never finish.
void record_pending(OperationRecord* record, const std::string& state);

// record_pending before a write: the radio "may be partly written" (and
// which backup restores it).
void record_pending_write(OperationRecord* record);

// The state words for a radio whose memory may be partly changed: "partly
// written: restore from BACKUP" (or "... no backup taken").
std::string record_partly_written(const OperationRecord& record);

// How an operation that may change the radio ended, as far as it knows.
enum RecordEnd {
  RECORD_UNCHANGED,   // nothing was written
  RECORD_PARTLY,      // a write began and did not complete
  RECORD_VERIFIED,    // written and read back equal
  RECORD_DIFFERS,     // written; the read-back differed
  RECORD_UNREAD,      // written; the read-back failed
  RECORD_UNVERIFIED,  // written; the verify was skipped
  RECORD_MAYBE_PARTLY,  // the frames went out; the radio stopped answering (nothing proves them)
};

// The state words of the history for an operation that ended so
// ("unchanged", "partly written: restore from BACKUP", ...).
std::string record_end_state(const OperationRecord& record, RecordEnd end);

// The memory the radio is known to hold after it: `written` when verified,
// the memory before when unchanged (when it was read), else nullptr.
const uint8_t* record_end_after(const OperationRecord& record, RecordEnd end,
                                const uint8_t* written);

// How a program names what changed between two memories (6144 bytes each)
// for the history: one "name<TAB>before<TAB>after" line a change. The
// history layer cannot read a personality; a program that can gives it this.
typedef std::string (*RecordChangeList)(const uint8_t* before, const uint8_t* after);
// From now on record_finish keeps in each row whose memory before and after
// are both known what changed between them (nullptr: nothing is kept).
void record_keep_changes(RecordChangeList describe);

// Adds the history row: the outcome line, what the radio is known to hold
// (`state`), the hash of `after` (nullptr when unknown) and, where the
// memory before was read, the change list of record_keep_changes. Returns 1, or 0
// with the reason in `message` (the operation itself is not undone): a row
// the history cannot take now waits in the pending folder, and `message`
// names its file.
int record_finish(OperationRecord* record, const uint8_t* after, const char* outcome,
                  const std::string& state, std::string* message);
