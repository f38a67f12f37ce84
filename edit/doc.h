// A personality being edited: the file as it stands now, every change as
// a step that can be undone and redone, and whether it differs from what
// was opened or last saved. Every change goes through the text form's
// rules (text/channel.h, text/value.h): a refused value changes nothing.
// Modes and channels are numbered from 1, as the text shows them.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "data/personality.h"

struct EditDoc {
  PersonalityFile pf{};
  std::deque<PersonalityFile> undo;  // the file before each change, oldest first
  std::deque<PersonalityFile> redo;  // the changes undone, latest last
  int saved_at = 0;                   // undo.size() when the file was as on disk; -1: never
};

// Starts a document on `pf`, as saved and with nothing to undo.
void edit_open(EditDoc* doc, const PersonalityFile& pf);

// 1 when the file differs from what was opened or last saved.
int edit_modified(const EditDoc& doc);

// Marks the file as saved as it stands now.
void edit_mark_saved(EditDoc* doc);

// Undoes the last change (1) or redoes the last undone one (1); 0 when there
// is none.
int edit_undo(EditDoc* doc);
int edit_redo(EditDoc* doc);

// Limits of the radio: 8 modes, 64 channels in a mode, 74 in all.
int edit_mode_count(const EditDoc& doc);
int edit_channel_count(const EditDoc& doc, int mode);

// Stores the typed `text` for channel key `key` (a ChannelKey but CK_CH) of
// `channel` of `mode`. 1, or 0 with the text form's message in `error`.
int edit_set_cell(EditDoc* doc, int mode, int channel, int key, const char* text,
                  std::string* error);

// Sets `key` to `text` on channels first..last of `mode`, as one change:
// 1, or 0 with the first channel's message when any refuses (then nothing
// changes).
int edit_set_column(EditDoc* doc, int mode, int first, int last, int key, const char* text,
                    std::string* error);

// Puts `rows` (channel records) into `mode` before channel `at` (1 to
// count + 1), as one change. 0 with the reason when the mode or the radio
// would hold too many channels, or `mode` does not exist.
int edit_insert_rows(EditDoc* doc, int mode, int at, const std::vector<PersonalityChannel>& rows,
                     std::string* error);

// Takes channels first..last out of `mode`, as one change. 0 with the
// reason when that would leave the mode without a channel (remove the mode
// instead).
int edit_delete_rows(EditDoc* doc, int mode, int first, int last, std::string* error);

// Swaps `channel` of `mode` with its neighbour (`by` -1 the one above, +1
// the one below). 0 at the ends of the list.
int edit_move_row(EditDoc* doc, int mode, int channel, int by);

// The records of channels first..last of `mode` (for copy and paste).
std::vector<PersonalityChannel> edit_rows(const EditDoc& doc, int mode, int first, int last);

// Adds a mode after the last with `name` and one channel, a copy of `row`.
// 0 with the reason when there are 8 modes or 74 channels already.
int edit_add_mode(EditDoc* doc, const char* name, const PersonalityChannel& row,
                  std::string* error);

// Renames `mode` (the text form's rules for a mode name). 0 with the message.
int edit_rename_mode(EditDoc* doc, int mode, const char* name, std::string* error);

// Removes `mode`; the modes after it move up. 0 with the reason when it is
// the only mode.
int edit_remove_mode(EditDoc* doc, int mode, std::string* error);

// Puts `pf` in place of the whole file, as one change.
void edit_replace(EditDoc* doc, const PersonalityFile& pf);

// Sets option `name` ("kostar.id", "modes.dtmf.3": text/value.h) to
// `text`. 1, or 0 with the message.
int edit_set_option(EditDoc* doc, const char* name, const char* text, std::string* error);

// "mode 2 channel 3: tx", how messages name a cell.
std::string edit_cell_name(int mode, int channel, int key);
