// One row of the service history: what it holds, its columns as one table
// (read by every store and by the pending-row files), the hash that chains
// it to the row before it, and the values a row takes from a radio's memory
// and from the machine it runs on.
#pragma once

#include <cstdint>
#include <string>

// One operation. Texts that are not known stay empty and are stored as NULL.
struct HistoryRow {
  int64_t id = 0;            // given by the store
  std::string uid;           // the operation's own id: a row is added once whoever sends it
  std::string time;          // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::string program;       // "radwrite", "radread", "radmaint"
  std::string operation;     // what it did: "write", "restore", "read", "calibration", ...
  std::string port;          // the serial device
  std::string serial;        // the radio's serial number as text, before the operation
  std::string serial_after;  // the serial number it holds after it, where known
  std::string radio_type;    // as the image's type/range byte says
  std::string freq_range;
  std::string sha256_before;  // the memory before the operation
  std::string before_check;   // that memory's own checksums: "hold", or "fail in: ..."
  std::string sha256_after;   // after it, where known
  std::string backup;         // the backup file of the memory before, on the bench that took it
  std::string source;         // the personality file, text or image written
  std::string outcome;        // the program's outcome line
  std::string radio_state;    // what the radio is known to hold afterwards
  std::string changes;        // a write's field-level change list, one
                              // "name<TAB>before<TAB>after" line a change
  std::string login;          // the login name that ran the program
  std::string host;           // the bench: the machine's host name
  std::string version;        // the program's version
  std::string prev_hash;      // the hash of the row before it in its store
  std::string hash;           // the SHA-256 of this row's content with prev_hash
};

// A column after id: its name in every store and pending file, the field,
// and whether it is NOT NULL (an unknown value is then stored as "").
// A new field is one line here; the rows kept before it hash as they did.
struct HistoryColumn {
  const char* name;
  std::string HistoryRow::*field;
  int required;
};
extern const HistoryColumn HISTORY_COLUMNS[];
extern const int HISTORY_COLUMN_COUNT;

// The words of before_check for an image whose checksums hold.
constexpr const char* HISTORY_CHECKS_HOLD = "hold";

// "YYYY-MM-DDTHH:MM:SSZ" of a time.
std::string history_time_text(int64_t seconds_since_epoch);

// A new operation id: 32 random hex digits. "" when no randomness could be
// had (the row is then added without one).
std::string history_new_uid();

// The hash of a row: SHA-256 (hex) of every column but `hash` that is not
// empty, as "name=value" lines in the order of HISTORY_COLUMNS.
std::string history_row_hash(const HistoryRow& row);

// The radio's serial number, type and range of an image, and whether its
// checksums hold, as the history names them.
void history_describe_radio(const uint8_t* image, HistoryRow* row);

// The serial number text of an image (for serial_after).
std::string history_serial_text(const uint8_t* image);

// Who and where: the login name, the host name and the version.
void history_describe_bench(HistoryRow* row);
