// The compare: what two personalities differ in, field by field, in the text
// form's own names and units ("mode 2 \"EMS\" channel 3 rx: 155.34000 ->
// 155.35500", "kostar.id: 1204 -> 1205"), and for two radio images also the
// service data the file does not hold ("tracking high power point 3: C0 ->
// C2", "mode 3 channel 1 high power: 87 -> 91"). Any of a personality file,
// its text or a radio image is an input; an image is compared through the
// personality it converts to.
#pragma once

#include <string>
#include <vector>

#include "data/image.h"
#include "data/personality.h"

// One change: the name of what changed and its value before and after, as
// the text form shows it (a hexadecimal byte and a guard without their
// quotes); "" for a side that has no such thing (a channel added or removed).
struct Change {
  std::string name;
  std::string before;
  std::string after;
};

enum CompareFlags {
  // One side is what a radio holds: the values it has no room for (the
  // radio text, the software revision) and the file's bytes no field
  // carries are left out.
  COMPARE_HELD_BY_RADIO = 1,
  // The other side is a personality file or its text: the last programmed
  // date is left out too. A radio holds one, but no write sets it from the
  // file; between two radio memories it is a change like any other.
  COMPARE_FILE_AGAINST_RADIO = 2,
};

enum CompareKind { COMPARE_FILE, COMPARE_TEXT, COMPARE_IMAGE };

struct CompareInput {
  int kind = COMPARE_FILE;
  PersonalityFile pf;  // the file, the text imported, or the image converted
  RadioImage image;    // COMPARE_IMAGE only
};

// Loads `path` as a radio image (6144 bytes), a personality text or a
// personality file (14060 bytes), recognised by content and size. Returns
// 1, or 0 with the reason in `error` (a text's errors as FILE:LINE:COL
// lines; a binary of another size by what it holds).
int compare_load(const char* path, CompareInput& in, std::string& error);
// An input of an image already in memory (the memory a program just read).
void compare_input_of_image(const RadioImage& image, CompareInput& in);

// Every change from `a` to `b`: the radio type and range, each option by
// "section.key" (a list's element by "section.key.N"), each mode's name and
// each channel's keys by mode and channel, modes and channels added or
// removed, and the file's bytes that no field carries ("file byte N").
void compare_personalities(const PersonalityFile& a, const PersonalityFile& b, int flags,
                           std::vector<Change>& out);

// The service data of two images: every tracking point by name, the
// tracking bytes without a level, and each listed channel's levels (by the
// channels of `b`, named after the modes of `names`). Bytes outside every
// region that differ are one change per region.
void compare_service(const RadioImage& a, const RadioImage& b, const PersonalityFile& names,
                     std::vector<Change>& out);

// The changes from `a` to `b` of two inputs: their personalities (the
// file-only values left out when either is an image, the programmed date
// too when only one is), and the service data when both are images.
void compare_inputs(const CompareInput& a, const CompareInput& b, std::vector<Change>& out);

// "name: before -> after" ("(none)" for an empty side).
std::string compare_line(const Change& change);
// "name<TAB>before<TAB>after", for scripts.
std::string compare_porcelain(const Change& change);

// The change list of a write as the history keeps it: every change from the
// memory before to the memory after (compare_inputs of the two images), one
// compare_porcelain line each; "" when they hold the same.
std::string compare_change_list(const RadioImage& before, const RadioImage& after);
// compare_change_list of two 6144-byte memories: what a program gives the
// history (record_keep_changes).
std::string compare_memory_changes(const uint8_t* before, const uint8_t* after);
// The changes of a list compare_change_list made.
std::vector<Change> compare_parse_change_list(const std::string& list);

// What writing `personality` into a radio whose memory was read as `radio`
// would change: the image a write of only what changed builds over that
// memory (build_over_read; `pst_set` as for the writer), compared with what
// the radio holds (its service data too). Returns the number of 32-byte frames
// that differ, or -1 when the builder refuses the personality (`refusal`
// says why) or the radio has no tracking data.
int compare_write_preview(const RadioImage& radio, const PersonalityFile& personality, int pst_set,
                          RadioImage* built, std::vector<Change>& out, std::string* refusal);
