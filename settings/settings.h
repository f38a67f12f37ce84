#pragma once
// The settings file zantq.ovr: which COM port the radio is on, radmaint's
// starting radio type and range, radwrite's verify switch. It is only ever
// read, from the first of these places that holds one:
//   $XDG_CONFIG_HOME/zantq/ (else ~/.config/zantq/)  the user's own
//   /etc/zantq/                                      the machine's
//   PROGRAM_DIRECTORY/../etc/zantq/                  an installed suite's own
//   PROGRAM_DIRECTORY/                               beside the program
// A file there that cannot be used (short, unreadable, not a file) is
// passed over with a warning (settings_warning) for the program to show.

#include <cstddef>
#include <cstdint>

constexpr const char* SETTINGS_FILE_NAME = "zantq.ovr";
constexpr const char* SETTINGS_SYSTEM_DIRECTORY = "/etc";
constexpr int SETTINGS_RECORD_SIZE = 7;
constexpr int SETTINGS_DIRECTORY_SIZE = 4096;
constexpr uint8_t SETTINGS_SKIP_VERIFY_BIT = 0x80;

// The 7-byte record as stored.
struct SettingsRecord {
  char signature[4];   // offset 0: NUL-terminated text, "ZAN" as installed
  uint8_t com_port;    // offset 4: COM port number
  uint8_t flags;       // offset 5: radmaint: radio type; others: bit 7 skip verify
  uint8_t freq_range;  // offset 6: radmaint: frequency range
};
static_assert(sizeof(SettingsRecord) == SETTINGS_RECORD_SIZE);

// What radread and radwrite take from the file.
struct RunSettings {
  int com_port = 1;     // byte 4 when it is 1 to 4, else 1
  int skip_verify = 0;  // bit 7 of byte 5: radwrite pauses instead of reading the radio back
};

// What radmaint takes from the file.
struct MaintSettings {
  char signature[5];  // bytes 0-3 as text, always NUL-terminated
  int com_port;       // byte 4, unchecked
  int radio_type;     // byte 5
  int freq_range;     // byte 6
};

// The directory of the settings file for a program started as
// `program_path`: the path cut before its last '/', or the current working
// directory when it holds none. Case is kept. Returns 1, or 0 when the
// result does not fit in `size` bytes or the current directory is unknown
// (directory = "").
int settings_directory(const char* program_path, char* directory, size_t size);

// The directory of the running executable (settings_directory of its real
// path). Returns 1 or 0 as settings_directory.
int settings_program_directory(char* directory, size_t size);

// Reads the 7-byte record of the first usable settings file of the places
// above, `directory` being the program's ("" or null: no place beside it).
// Returns 1, or 0 when there is none (record untouched).
int settings_read(const char* directory, SettingsRecord* record);
// The record out of a settings file's bytes: 1 when `size` is at least the
// record's 7 bytes (more are ignored), 0 otherwise (record untouched).
int settings_parse(const unsigned char* bytes, size_t size, SettingsRecord* record);
// What settings_load and settings_load_maint make of a record once read.
void settings_apply(const SettingsRecord& record, RunSettings* settings);
void settings_apply_maint(const SettingsRecord& record, MaintSettings* settings);

// The file the last settings_read took its record from, or null.
const char* settings_used(void);

// After settings_read: "PATH holds 3 bytes, not 7; it is not used" for the
// last file passed over, or null when none was.
const char* settings_warning(void);

// radwrite's and radread's reading: the defaults (COM1, verify on), then
// what the file says. Returns 1 when the file was read, 0 when it was not.
int settings_load(const char* directory, RunSettings* settings);

// radmaint's reading: when the file cannot be read `settings` is left as it
// was; else the signature (bounded to 4 bytes), radio type, range and COM
// port (unchecked) are set in it. Returns 1 when the file was read.
int settings_load_maint(const char* directory, MaintSettings* settings);
