/*
 * Changes a personality held in an EditDoc and keeps copies of the whole file for undo and redo.
 * The functions that can refuse do all their checks before the document is touched, on a scratch
 * copy where the text rules must judge a value. An accepted change runs between begin_change,
 * which stores the old file, and end_change, which drops that copy again when the bytes came out
 * equal. Undo and redo move whole files between the two stacks and do not use this pair.
 */
#include "edit/doc.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/bits.h"
#include "data/check.h"
#include "text/channel.h"
#include "text/layout.h"
#include "text/value.h"

namespace {

// Undo keeps this many steps; older ones are forgotten (14 KB each).
constexpr size_t UNDO_STEPS = 2000;

// Must run before `pf` is written, since it stores the file as it stands. The undone steps are
// dropped because they no longer follow from the file about to be made.
void begin_change(EditDoc* doc) {
  doc->undo.push_back(doc->pf);
  doc->redo.clear();
  if (doc->undo.size() > UNDO_STEPS) {
    doc->undo.pop_front();
    // Dropping the oldest copy shifts the positions down by one, and the saved mark goes with
    // them: 5 becomes 4. 0 becomes -1, which no stack size can equal, as the saved state can no
    // longer be reached.
    doc->saved_at = doc->saved_at > 0 ? doc->saved_at - 1 : -1;
  }
}

// A change that turned out to change nothing is no step.
void end_change(EditDoc* doc) {
  if (!doc->undo.empty() && std::memcmp(&doc->undo.back(), &doc->pf, sizeof doc->pf) == 0)
    doc->undo.pop_back();
}

int total_channels(const PersonalityFile& pf) { return personality_total_channels(pf); }

// The per-mode elements of the options (bits and bytes), moved as mode
// blocks move: element `to` takes element `from`'s value; from < 0 clears.
void move_mode_options(PersonalityFile& pf, int to, int from) {
  // `to` and `from` count modes from 0. For a bit list the mode is the bit number within the
  // field; for a byte list it is the distance from the field's first byte.
  uint8_t* bytes = personality_bytes(pf);
  for (int s = 0; s < TEXT_SECTION_COUNT; s++)
    for (int f = 0; f < TEXT_SECTIONS[s].count; f++) {
      const TextField& field = TEXT_SECTIONS[s].fields[f];
      if (field.kind == TK_MODE_BOOLS) {
        const unsigned v = from < 0 ? 0u : bits_get(bytes, BitField{field.offset, uint8_t(from), 1});
        bits_put(bytes, BitField{field.offset, uint8_t(to), 1}, v);
      } else if (field.kind == TK_MODE_BYTES) {
        bytes[field.offset + to] = from < 0 ? 0 : bytes[field.offset + from];
      }
    }
}

}  // namespace

void edit_open(EditDoc* doc, const PersonalityFile& pf) {
  doc->pf = pf;
  doc->undo.clear();
  doc->redo.clear();
  doc->saved_at = 0;
}

int edit_modified(const EditDoc& doc) { return int(doc.undo.size()) != doc.saved_at; }

void edit_mark_saved(EditDoc* doc) { doc->saved_at = int(doc->undo.size()); }

int edit_undo(EditDoc* doc) {
  if (doc->undo.empty()) return 0;
  // The current file goes to the other stack before it is overwritten, so that edit_redo can bring
  // it back.
  doc->redo.push_back(doc->pf);
  doc->pf = doc->undo.back();
  doc->undo.pop_back();
  return 1;
}

int edit_redo(EditDoc* doc) {
  if (doc->redo.empty()) return 0;
  doc->undo.push_back(doc->pf);
  doc->pf = doc->redo.back();
  doc->redo.pop_back();
  return 1;
}

int edit_mode_count(const EditDoc& doc) { return personality_mode_count(doc.pf); }

int edit_channel_count(const EditDoc& doc, int mode) {
  return personality_channel_count(doc.pf, mode);
}

std::string edit_cell_name(int mode, int channel, int key) {
  return "mode " + std::to_string(mode) + " channel " + std::to_string(channel) + ": " +
         (key >= 0 && key < CK_COUNT ? CHANNEL_KEYS[key] : "?");
}

int edit_set_cell(EditDoc* doc, int mode, int channel, int key, const char* text,
                  std::string* error) {
  return edit_set_column(doc, mode, channel, channel, key, text, error);
}

int edit_set_column(EditDoc* doc, int mode, int first, int last, int key, const char* text,
                    std::string* error) {
  const int count = edit_channel_count(*doc, mode);
  if (first < 1 || last > count || first > last) {
    *error = "mode " + std::to_string(mode) + " has no channel " + std::to_string(first);
    return 0;
  }
  // The text rules write straight into a channel, so the work is done on a copy. If channel 5 of
  // 3..7 refuses, channels 3 and 4 were changed only in the copy, which is dropped.
  PersonalityFile changed = doc->pf;
  const int range = personality_range(changed);
  for (int c = first; c <= last; c++)
    if (!text_channel_set(*personality_channel(changed, mode, c), range, key, text,
                          edit_cell_name(mode, c, key), error))
      return 0;
  begin_change(doc);
  doc->pf = changed;
  end_change(doc);
  return 1;
}

std::vector<PersonalityChannel> edit_rows(const EditDoc& doc, int mode, int first, int last) {
  std::vector<PersonalityChannel> rows;
  const int count = edit_channel_count(doc, mode);
  // Channels outside 1..count are skipped, so a range that lies wholly outside gives an empty
  // list. The records are copies and stay as they are when the document changes later.
  for (int c = std::max(1, first); c <= last && c <= count; c++)
    rows.push_back(*personality_channel(doc.pf, mode, c));
  return rows;
}

int edit_insert_rows(EditDoc* doc, int mode, int at, const std::vector<PersonalityChannel>& rows,
                     std::string* error) {
  const int count = edit_channel_count(*doc, mode);
  if (mode < 1 || mode > edit_mode_count(*doc) || at < 1 || at > count + 1) {
    *error = "there is no such place in mode " + std::to_string(mode);
    return 0;
  }
  const int n = int(rows.size());
  if (count + n > PERS_CHANNELS) {
    *error = "a mode holds at most 64 channels (mode " + std::to_string(mode) + " has " +
             std::to_string(count) + ")";
    return 0;
  }
  if (total_channels(doc->pf) + n > CHECK_MAX_CHANNELS) {
    *error = "the radio holds at most 74 channels in all (there are " +
             std::to_string(total_channels(doc->pf)) + ")";
    return 0;
  }
  for (const PersonalityChannel& row : rows)
    if (channel_rx_code(row) == 0) {
      *error = "a channel needs a receive frequency";
      return 0;
    }
  begin_change(doc);
  PersonalityChannel* channels = doc->pf.modes[mode - 1].channels;
  // The records from `at` on move up by n to open a gap. With 5 channels, at 3 and n 2, three
  // records go from index 2 to index 4, and the new rows fill 2 and 3. The ranges can overlap,
  // hence memmove.
  std::memmove(channels + at - 1 + n, channels + at - 1,
               sizeof(PersonalityChannel) * size_t(count - (at - 1)));
  for (int i = 0; i < n; i++) channels[at - 1 + i] = rows[size_t(i)];
  end_change(doc);
  return 1;
}

int edit_delete_rows(EditDoc* doc, int mode, int first, int last, std::string* error) {
  const int count = edit_channel_count(*doc, mode);
  if (first < 1 || last > count || first > last) {
    *error = "mode " + std::to_string(mode) + " has no channel " + std::to_string(first);
    return 0;
  }
  if (first == 1 && last == count) {
    *error = "a mode keeps at least one channel (remove the mode instead)";
    return 0;
  }
  begin_change(doc);
  PersonalityChannel* channels = doc->pf.modes[mode - 1].channels;
  const int n = last - first + 1;
  // The records after the block close the gap and the freed ones at the end are zeroed. Deleting
  // 2..3 of 5 moves two records from index 3 to index 1 and clears indexes 3 and 4.
  std::memmove(channels + first - 1, channels + last, sizeof(PersonalityChannel) * size_t(count - last));
  std::memset(channels + count - n, 0, sizeof(PersonalityChannel) * size_t(n));
  end_change(doc);
  return 1;
}

int edit_move_row(EditDoc* doc, int mode, int channel, int by) {
  const int count = edit_channel_count(*doc, mode);
  const int other = channel + by;
  // Both places must exist, so the first row cannot go up nor the last down. A `by` of 0 is
  // refused too, before a step is stored.
  if (channel < 1 || channel > count || other < 1 || other > count || by == 0) return 0;
  begin_change(doc);
  PersonalityChannel* channels = doc->pf.modes[mode - 1].channels;
  std::swap(channels[channel - 1], channels[other - 1]);
  end_change(doc);
  return 1;
}

int edit_add_mode(EditDoc* doc, const char* name, const PersonalityChannel& row,
                  std::string* error) {
  const int modes = edit_mode_count(*doc);
  if (modes >= PERS_MODES) {
    *error = "the radio holds at most 8 modes";
    return 0;
  }
  if (total_channels(doc->pf) >= CHECK_MAX_CHANNELS) {
    *error = "the radio holds at most 74 channels in all";
    return 0;
  }
  if (channel_rx_code(row) == 0) {
    *error = "a channel needs a receive frequency";
    return 0;
  }
  PersonalityFile changed = doc->pf;
  // The new block is cleared first so that nothing left in the unused slot shows up in the new
  // mode.
  std::memset(&changed.modes[modes], 0, sizeof(ModeBlock));
  changed.modes[modes].channels[0] = row;
  // The name is tried on a scratch document. The row must already be in it, because
  // edit_rename_mode refuses a mode above edit_mode_count. The rename's own undo step stays in
  // `probe`, so the real document gets one step for row and name together.
  EditDoc probe;
  probe.pf = changed;
  if (!edit_rename_mode(&probe, modes + 1, name, error)) return 0;
  begin_change(doc);
  doc->pf = probe.pf;
  end_change(doc);
  return 1;
}

int edit_rename_mode(EditDoc* doc, int mode, const char* name, std::string* error) {
  if (mode < 1 || mode > edit_mode_count(*doc)) {
    *error = "there is no mode " + std::to_string(mode);
    return 0;
  }
  const PfText field = pf_mode_name_text(mode);
  const std::string said = "mode " + std::to_string(mode) + " name = \"" + name + "\"";
  const int length = int(std::strlen(name));
  if (!text_chars_ok(name, length, CHARSET_SHOWN)) {
    *error = said + " holds a character the radio cannot take (" +
             text_charset_rule(CHARSET_SHOWN) + ")";
    return 0;
  }
  if (length > field.max) {
    *error = said + " is too long (at most " + std::to_string(field.max) + " characters)";
    return 0;
  }
  begin_change(doc);
  personality_set_text(doc->pf, field, name);
  end_change(doc);
  return 1;
}

int edit_remove_mode(EditDoc* doc, int mode, std::string* error) {
  const int modes = edit_mode_count(*doc);
  if (mode < 1 || mode > modes) {
    *error = "there is no mode " + std::to_string(mode);
    return 0;
  }
  if (modes == 1) {
    *error = "a personality keeps at least one mode";
    return 0;
  }
  begin_change(doc);
  // Going upwards, each block is copied down before it is overwritten itself. The per-mode options
  // lie outside the blocks and must move along, or the later modes would take over their
  // neighbours' options. Removing mode 2 of 4 copies index 2 to 1 and 3 to 2, then clears index 3.
  for (int m = mode; m < modes; m++) {
    doc->pf.modes[m - 1] = doc->pf.modes[m];
    move_mode_options(doc->pf, m - 1, m);
  }
  std::memset(&doc->pf.modes[modes - 1], 0, sizeof(ModeBlock));
  move_mode_options(doc->pf, modes - 1, -1);
  end_change(doc);
  return 1;
}

int edit_set_option(EditDoc* doc, const char* name, const char* text, std::string* error) {
  TextValueName found;
  if (!text_value_find(name, &found)) {
    *error = std::string(name) + " is no option of the text form";
    return 0;
  }
  // The value is set in a copy, so whatever text_value_set did before refusing never reaches the
  // document.
  PersonalityFile changed = doc->pf;
  if (!text_value_set(changed, found, text, error)) return 0;
  begin_change(doc);
  doc->pf = changed;
  end_change(doc);
  return 1;
}

void edit_replace(EditDoc* doc, const PersonalityFile& pf) {
  begin_change(doc);
  doc->pf = pf;
  end_change(doc);
}
