// The text form of a personality file: a TOML document a person writes,
// edits and reviews with diff, which carries every one of the file's 14060
// bytes. Export gives the same text for the same file every time; import
// gives back the identical bytes. What a damaged file holds outside the
// fields' rules travels in a final [raw] section of offset/hex pairs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct PersonalityFile;

constexpr int TEXT_FORMAT = 1;                     // the version this program writes and reads
constexpr size_t TEXT_MAX_SIZE = 4 * 1024 * 1024;  // a larger file is not a personality text

// One finding of an import or a check, at a line and column of the text
// (both 1-based; 0 when it belongs to the text as a whole).
struct TextMessage {
  int line;
  int column;
  int is_error;  // 0: a warning
  std::string text;
};

// Where a value stands in the text, by the name the compare gives it
// ("kostar.id", "radio.text.3", "mode 2 channel 3 rx_guard", "mode 2
// channel 3" for the channel's line, "mode 2 name").
struct TextPlace {
  std::string name;
  int line;
  int column;
};

struct TextResult {
  std::vector<TextMessage> messages;  // in the order of the text
  int errors = 0;
  int raw_bytes = 0;               // bytes the [raw] section sets
  std::vector<TextPlace> places;   // of every value the text gives
};

// The place of `name` in the text, else of the line that holds it (a
// channel's line for one of its keys the text leaves out); 0, 0 when the
// text gives neither.
TextPlace text_place_of(const TextResult& result, const std::string& name);

// 1 when `data` is a personality text rather than a binary personality
// file: not empty and no NUL or other control character but tab, line feed
// and carriage return.
int text_is_text_form(const void* data, size_t size);

// 1 when `data` is a radio's memory image (a backup `.img`, or what radsim
// keeps) rather than a personality: 6144 bytes of binary data.
int text_is_radio_image(const void* data, size_t size);

// What a program says of `path`, a radio image where a personality or its
// text belongs: what it is and the commands that take one.
std::string text_radio_image_note(const char* path);

// The text of `pf`, canonical: fixed key order, one line per channel.
void text_export(const PersonalityFile& pf, std::string& out);

// Reads a text into `pf` (zero-filled first). Checks everything before it
// gives anything: returns 1 when the text holds no error (warnings may be
// in `result`), 0 otherwise with every error found in `result` and `pf`
// zeroed.
int text_import(const char* data, size_t size, PersonalityFile& pf, TextResult& result);

// A starting text for radio type `type` (0..3) and frequency range `range`
// (0..10): one mode with one channel and every option as a factory radio
// has it. Returns 0 for a type or range outside those.
int text_new(int type, int range, std::string& out);

// The type (0..3) or range (0..10) that a command-line word names: its
// number, or its name as the text shows it ("LOM System (16 Key)",
// "136 - 160") or a range as the report prints it ("VHF - 136 - 160"),
// blanks and case aside. -1 when it names none.
int text_type_of_name(const char* word);
int text_range_of_name(const char* word);

// "FILE:LINE:COL: error: what" (or "warning:"), as compilers print them.
std::string text_message_line(const char* file, const TextMessage& message);

// Where a personality came from when a program loads either form.
struct PersonalitySource {
  int is_text = 0;
  int is_image = 0;     // a radio image (text_is_radio_image), not loaded
  int error = 0;        // errno of a file that could not be read
  long size = 0;        // bytes in the file
  long bytes_read = 0;  // of the binary form: at most 14060
  TextResult result;    // of the text form
};

// Loads `path` as either form, recognised by its content. Returns 1 when
// loaded (a binary file shorter than 14060 bytes too: the rest is zero, and
// source.bytes_read tells); 0 when the file cannot be read (errno and
// source.error set, no messages), when it is a radio image (source.is_image)
// or when it is a text with errors (source.result holds them). Only a
// regular file is read.
int personality_source_load(const char* path, PersonalityFile& pf, PersonalitySource& source);

// Why personality_source_load could not load a binary `path`, for the
// program's message: "cannot read PATH: REASON", or what a radio image is
// (text_radio_image_note). Not for a text with errors: its messages say it.
std::string personality_source_problem(const char* path, const PersonalitySource& source);
