#pragma once
// The backup-and-record half of the writes a service screen makes with its
// own frames: before the first frame the radio's whole memory is saved as a
// backup (read now, or known from a screen's own read of it), each frame
// the radio took is noted, and the history row follows the last.

#include <string>

#include "backup/record.h"
#include "data/image.h"
#include "link/comm.h"
#include "link/partial.h"
#include "radio/radio.h"

struct RadioFrames {
  RadioHooks hooks;  // phase RADIO_PHASE_READING before a read; say() for a backup not saved
  BackupPlace place;
  int place_set = 0;
  RadioImage known = {};  // the radio's memory as last read whole, with the writes since
  int known_valid = 0;
  OperationRecord record;
  RadioImage after = {};      // the memory as written during the current write
  int writing = 0;            // a write is under way: its row is due
  int read_now = 0;           // `known` was read under the handshake of the write under way,
  uint8_t proved[IMAGE_SIZE] = {};  // and these are the bytes that read proves
  int planned = -1;                 // the frames a write of the changes sends (-1: no such write)
  std::string history_error;  // the first row that could not be added
};

// Where the backups and the history go.
void radio_frames_place(RadioFrames& frames, const BackupPlace& place);

// The radio's whole memory as a screen has just read it: the next write
// keeps it as its backup instead of reading the radio again, once a short
// read shows the same radio is on the cable. radio_frames_forget drops it.
void radio_frames_known(RadioFrames& frames, const uint8_t* image);
void radio_frames_forget(RadioFrames& frames);

// On the awake port before the first frame of the write `operation` of
// `program`: saves the radio's whole memory (read now with "G7" unless it is
// known) as a new backup. 1 to write; 0 when the write must not happen: the
// read failed (the link's notice given) or the backup could not be saved
// (say() with its folder; "G9" has been sent, the row added).
int radio_frames_begin(CommPort& port, RadioFrames& frames, const char* program,
                       const char* operation);

// The radio's whole memory as the write under way began (read for its
// backup, or known), with the frames it took since; nullptr when it was not
// read (backups off).
const uint8_t* radio_frames_memory(const RadioFrames& frames);

// The write of a whole `image` (6144 bytes) after radio_frames_begin. When
// begin read the radio's memory under this handshake, only the frames that
// differ from it are to go, with what proves them (link/partial.h): 1 and
// `plan`. Else 0 (backups off, or a memory known from an earlier read): all
// 192 frames, and the whole memory read back.
int radio_frames_plan(RadioFrames& frames, const uint8_t* image, LinkPlan& plan);

// How much a write of the changes sent, for its words: "3 of 192 frames
// written and read back", "0 of 192 frames written"; "" for any other write.
std::string radio_frames_count(const RadioFrames& frames);

// 1 when the last write was one of the changes and no frame differed: the
// radio already held the image, and the proof showed it.
int radio_frames_held(const RadioFrames& frames);

// The radio took `count` bytes for `address` (a frame, or a whole image).
void radio_frames_sent(RadioFrames& frames, const uint8_t* data, int count, int address);

// Ends the write begun by radio_frames_begin: adds its history row,
// `complete` when every frame was taken and read back (a write of the
// changes says how many, radio_frames_count). Nothing when no write was
// begun.
void radio_frames_end(RadioFrames& frames, int complete);
