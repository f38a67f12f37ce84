// radmaint's keeping of what a radio held: before each write of a service
// screen, the radio's whole memory is saved as a backup; after it, the
// history gets its row.
#pragma once

#include <cstdint>
#include <string>

#include "backup/backup.h"

// The service screens' writes, as the history names them.
struct CommPort;
struct LinkPlan;

enum MaintWrite {
  MAINT_WRITE_RECONFIGURE,
  MAINT_WRITE_CALIBRATION,
  MAINT_WRITE_TRACKING,
  MAINT_WRITE_INITIALIZE,
};

// Where the backups and the history go: resolved from `options` and the
// settings beside the program (`program_directory` may be nullptr). Until it
// is called the defaults hold (backups on, the data folder).
void maint_keep_setup(const BackupOptions& options, const char* program_directory);

// The radio's whole memory as a screen has just read it (Reconfigure): the
// next write keeps it as its backup instead of reading the radio again, once
// a short read shows the same radio is on the cable.
void maint_keep_known(const uint8_t* image);

// Forgets the memory of maint_keep_known: every screen calls it as it
// begins to read the radio, which may have changed since.
void maint_keep_forget();

// On the awake port before the first frame of a write: saves the radio's
// whole memory (read now with "G7" unless it is known) as a new backup.
// Returns 1 to write; 0 when the write must not happen: the read failed
// (its message shown) or the backup could not be saved (an error box names
// the folder; "G9" has been sent).
int maint_keep_before_write(CommPort& port, MaintWrite what);

// The radio's whole memory as the write under way began (read for its
// backup, or known), with the frames it took since; nullptr when it was not
// read (backups off).
const uint8_t* maint_keep_memory();

// A write of a whole image: 1 when the radio's memory was read for its
// backup under this handshake, and `plan` holds only the frames that differ
// from it and what proves them; 0 when all 192 frames go and the whole
// memory is read back.
int maint_keep_plan(const uint8_t* image, LinkPlan& plan);

// How much the write of the changes sent ("3 of 192 frames written and read
// back"), or "" for any other write.
std::string maint_keep_count();

// 1 when that write found nothing to send: the radio already held the image.
int maint_keep_held();

// From the backup of a write to its end, the line that says the radio may
// be partly written (with the restore of that backup), for the clean-up of
// a signal to write as it is; nullptr at any other time.
const char* maint_keep_interrupted();

// The radio took `count` bytes for `address` (a frame, or a whole image).
void maint_keep_written(const uint8_t* data, int count, int address);

// The first history row that could not be added, for the program to say
// once the screen has closed ("" when every row was added).
const char* maint_keep_history_error();

// Ends the write begun by maint_keep_before_write: adds its history row,
// `complete` when every frame was taken. Nothing when no write was begun.
void maint_keep_finish(int complete);
