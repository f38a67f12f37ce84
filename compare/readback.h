// What a personality will read back as from a radio, checked before anything
// is written: the image is built in memory around a factory block of the
// personality's type and range, converted back, and compared with what was
// asked. Every value that would not come back as written is a note, said in
// the words a technician needs ("754 reads back as 076 (the same code
// word)", "radio text is kept in the file only").
#pragma once

#include <string>
#include <vector>

#include "data/image.h"
#include "data/personality.h"
#include "text/text.h"

struct ReadbackNote {
  std::string name;  // the value's name as the compare gives it, without a mode's name
                     // ("mode 2 channel 3 rx_guard"); "" for the personality as a whole
  std::string text;  // "754 reads back as 076 (the same code word)"
  int is_error;      // 1: the builder refuses the personality (nothing can be written)
  int file_only = 0;  // 1: a value only the file keeps (the radio has no room for it)
};

// An image as a factory radio of `type` (0..3) and `range` holds it before
// its first write: the type/range byte and tracking data, zeros elsewhere.
void readback_factory_block(int type, int range, RadioImage& image);

// Builds `pf` around the factory block of its type and range (`pst_set` as
// for the writer), converts it back and lists in `out` every value that
// would not read back as written, in the order of the text. Returns 1, or
// 0 when the builder refuses the personality (one error note says why).
int readback_check(const PersonalityFile& pf, int pst_set, std::vector<ReadbackNote>& out);

// The notes as messages at their places in the text `result` was imported
// from (0, 0 for a binary file), in the order of the text: warnings, or
// errors with `strict` (a builder's refusal is always one). What only the
// file keeps stays a warning even so: the radio cannot hold it, and the file
// does not lose it.
std::vector<TextMessage> readback_messages(const std::vector<ReadbackNote>& notes,
                                           const TextResult& result, int strict);

// The standard tone (tenths of a hertz) nearest to `tenths`, and 1 when
// `tenths` is one itself.
unsigned readback_nearest_tone(unsigned tenths, int* is_standard);
