// radwrite's keeping of what a radio held: its command-line choices, the
// backup read and save before anything is written, the restore of a backup
// image, and the history row of the run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backup/record.h"
#include "link/transfer.h"

// What the radio was left with, as the run knows it.
enum KeepEnd {
  KEEP_UNCHANGED = RECORD_UNCHANGED,    // nothing was written
  KEEP_PARTLY = RECORD_PARTLY,          // a write began and did not complete
  KEEP_VERIFIED = RECORD_VERIFIED,      // written and read back equal
  KEEP_DIFFERS = RECORD_DIFFERS,        // written; the read-back differed
  KEEP_UNREAD = RECORD_UNREAD,          // written; the read-back failed
  KEEP_UNVERIFIED = RECORD_UNVERIFIED,  // written; the verify was skipped
  KEEP_MAYBE_PARTLY = RECORD_MAYBE_PARTLY,  // the frames went out; the radio stopped answering
};

struct KeepRun {
  BackupOptions options;
  const char* image_path;  // --image FILE: a restore, or nullptr
  int force;               // --force: no question before a restore
  OperationRecord record;
  int port_used;  // the radio was spoken to: the run gets a history row
};
extern KeepRun keep;

// Where the backups go, for this run on `device` writing `source`. Warnings
// about the settings go to `warning` ("" none).
void keep_begin(const char* program_directory, const char* device, const char* source,
                char* warning, size_t size);

// Reads the image file of a restore into `image` after its checks. Returns
// 1, or 0 after an error box with the outcome line in `outcome`.
int keep_load_image(uint8_t* image, char* outcome, size_t size);

// Before the radio is prepared: reads its whole memory ("G7", progress
// through `hook`), ends programming mode and saves the backup. With
// --no-backup nothing is read. Returns 1 to go on; 0 when the radio must not
// be written (the read failed, or the backup could not be saved: an error
// box names the folder), with the outcome line in `outcome`; *answered is
// 1 when the radio answered the read's handshake.
int keep_before_write(CommPort& port, LinkProgressHook hook, void* context, char* outcome,
                      size_t size, int* answered);

// A restore of `image` over the radio last read: asks before an image whose
// serial number, type or range differ from the radio's or whose checksums
// fail (--force answers yes; in line mode without it the answer is no).
// Returns 1 to write; 0 with the outcome line in `outcome`.
int keep_restore_confirmed(const uint8_t* image, char* outcome, size_t size);

// From the clean-up of a signal (async-signal-safe): names the backup to
// restore when the radio was `touched`. Its history row is added by the next
// program that opens the history.
void keep_say_interrupted(int touched);

// Adds the history row of the run (after the screen is closed): `written`
// is the image sent to the radio. Prints on standard error where the backup
// is and any history failure.
void keep_finish(KeepEnd end, const uint8_t* written, const char* outcome);
