// Backups of a radio's memory: where they are kept, what each is called, and
// saving one so that it is whole or not there and never replaces another.
// No screen: the programs show what these functions report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "data/image.h"

constexpr int BACKUP_PATH_SIZE = 4096;
constexpr int BACKUP_MESSAGE_SIZE = BACKUP_PATH_SIZE + 256;
// A backup is the whole image (IMAGE_SIZE); its name and history row carry
// the radio's serial number (IMAGE_SERIAL_NUMBER, NUL-padded).
// A serial number made safe for a file name: each byte at most "%XX".
constexpr int BACKUP_SERIAL_NAME_SIZE = 3 * IMAGE_SERIAL_NUMBER_SIZE + 1;
constexpr const char* BACKUP_UNKNOWN_SERIAL = "unknown";
constexpr const char* BACKUP_SETTINGS_NAME = "zantq.toml";
constexpr const char* BACKUP_HISTORY_NAME = "history.sqlite";

// The backup choices of the command line.
struct BackupOptions {
  const char* folder;  // --backup-dir DIR, or nullptr
  int no_backup;       // --no-backup
};

// Where the backups go and whether they are taken at all.
struct BackupPlace {
  char folder[BACKUP_PATH_SIZE];       // the backup folder; history.sqlite lies in it
  int enabled;                         // 0 after --no-backup or "skip = true" in the settings
  char history_url[BACKUP_PATH_SIZE];  // the history's server ("postgresql://..."), or ""
  char settings[BACKUP_PATH_SIZE];     // the settings file that was read, or ""
  char warning[BACKUP_MESSAGE_SIZE];   // a settings file that could not be used, or ""
};

// The settings file: $XDG_CONFIG_HOME/zantq/zantq.toml (~/.config/...), else
// zantq.toml in `program_directory` (may be nullptr). Its [backup] table may
// hold folder = "DIR" and skip = true. The folder is --backup-dir, else the
// settings' folder, else $XDG_DATA_HOME/zantq/backups (~/.local/share/...),
// made absolute from the current directory when it is relative.
// The [history] table may hold url = "postgresql://..." (a server the
// benches share; the environment's ZANTQ_HISTORY_URL before it); without it
// the history is history.sqlite in the folder.
// A settings file that cannot be read or parsed is ignored with a warning
// (backups stay on). Returns 1, or 0 with `warning` set when no folder can
// be named (no HOME, or a path too long).
int backup_place(const BackupOptions& options, const char* program_directory, BackupPlace* place);

// A history url the settings take: "" or "postgresql://..." ("postgres://").
int backup_history_url_valid(const char* url);

// The radio's serial number from the image's identity texts, safe as one
// file-name component: letters, digits, '-' and '_' as they are, '.' except
// in the first place, every other byte "%XX"; up to the first NUL, trailing
// blanks left out; "unknown" when nothing is left or the field is erased
// (all FFh). `out` holds BACKUP_SERIAL_NAME_SIZE bytes.
void backup_serial_name(const uint8_t* image, char* out);

// The serial number as text for a person: printable characters as they are,
// others as "\xXX"; "" when the radio holds none.
void backup_serial_text(const uint8_t* image, char* out, size_t size);

// "SERIAL/YYYYMMDDTHHMMSSZ-PROGRAM.img" for the image, at `when` (UTC).
// `program` is a program name of the suite. Returns 1, or 0 when it does
// not fit in `size` bytes.
int backup_file_name(const uint8_t* image, time_t when, const char* program, char* out,
                     size_t size);

// What a save did.
struct BackupSaved {
  char path[BACKUP_PATH_SIZE];        // the new backup file
  char message[BACKUP_MESSAGE_SIZE];  // why it could not be saved, naming the folder
  int error;                          // errno of the failure, 0 after a save
};

// Saves the 6144-byte image as a new file under the folder of `place`,
// making the folder and the serial number's folder as needed. The file is
// written to a temporary file, flushed and put in place only where no file
// is; an existing name gets "-2", "-3", ... before ".img". Returns 1 with
// the path in `saved`, or 0 with `message` and `error`: nothing is left
// behind then.
int backup_save(const BackupPlace& place, const uint8_t* image, time_t when, const char* program,
                BackupSaved* saved);

// Reads a backup: exactly IMAGE_SIZE bytes into `image`. Returns 1,
// or 0 with the reason in `message` (missing, unreadable, or not 6144 bytes
// long).
int backup_load(const char* path, uint8_t* image, char* message, size_t size);
