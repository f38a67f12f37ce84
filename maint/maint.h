// radmaint: the service program. Program-wide state, the shared helpers of
// the service screens, the header helper and the screen entry points.
#pragma once

#include <cstdint>
#include <string>

struct RadioImage;
struct BackupOptions;
struct CommPort;
struct SettingsPort;

// Header texts of every radmaint screen.
extern const char MAINT_MAKER_LINE[];  // the maker line over the header frame
extern const char MAINT_TITLE[];       // "ZAN TQ RADIO PROGRAMMING (3.0)"

// The 9-byte record whose last two bytes are the working radio type and
// frequency range. Initial value: "ZAN", NUL, 10h, 01h, 01h, 0, 0.
struct MaintRecord {
  char signature[4];   // offset 0: text from the settings file, NUL within the 4 bytes
  uint8_t fixed[3];    // offset 4: 10h 01h 01h, not read
  uint8_t radio_type;  // offset 7: radio type code (a model's, data/radio_model.h)
  uint8_t freq_range;  // offset 8: frequency range code 0-10
};
static_assert(sizeof(MaintRecord) == 9, "MaintRecord is 9 bytes");

extern MaintRecord maint_record;
// The two working codes, by their own names (aliases into maint_record).
extern uint8_t& maint_radio_type;
extern uint8_t& maint_freq_range;

// The image buffer shared by the service screens (a RadioImage, 6144 bytes).
extern RadioImage maint_image;

// The backup choices of the command line (--backup-dir, --no-backup), taken
// by maint_start.
extern BackupOptions maint_backup_options;

// The whole program: settings, screen start, menu until F10/Esc, screen end.
// `program_path` is the program's own path (argv[0]); the settings file is
// looked for beside it. The terminal backend must have been chosen before.
// Returns the exit status: 0 after the menu ended, 1 when the screen or the
// menu could not be started.
int maint_run(const char* program_path);

// The three stages of maint_run. maint_start: settings, screen start, the
// menu opened, loaded and painted (1; 0 when the screen or the menu could
// not start, the screen then ended again). maint_menu: runs the menu until
// F10 or Esc and returns that key. maint_end: closes the menu and ends the
// screen.
int maint_start(const char* program_path);
int maint_menu();
void maint_end();

// Start-up step 4: reads the settings file `directory`/zantq.ovr into the
// two working codes and the port the sessions open (maint_use_port with its
// COM number). Missing or short: COM1, the codes stay. Otherwise the
// signature (up to 3 characters and a NUL), maint_freq_range,
// maint_radio_type and the COM number are taken from it. 1 when read, 0
// otherwise.
int maint_read_settings(const char* directory);

// The device given with -p (nullptr: none), before maint_run. 0 when the
// path is too long.
int maint_set_device(const char* device);

// Resolves the port the sessions open: the -p device, else COM
// `com_number`'s (TQ_COMn, /dev/ttyS<n-1>; outside 1-4 COM1).
void maint_use_port(int com_number);

// The port the sessions open, as resolved last, and the CommPort they open
// it in (closed between sessions).
const SettingsPort& maint_port();
CommPort& maint_session_port();

// The low 8 bits of `value` as two upper-case hex digits, in a static buffer
// that the next call overwrites.
const char* hex_byte_text(unsigned value);

// 16 x first + second of the first two characters of `text`, each "0"-"9"
// counting 0-9, "A"-"F" 10-15 and anything else (the NUL too) 300; a result
// above 255 means the text is not a two-digit upper-case hex number.
unsigned hex_text_value(const char* text);

// Paints the header window with the maker line, the title, `screen_name`
// and `level_code`. Returns the result of screen_header.
int maint_header(const char* screen_name, const char* level_code);

// The menu's header: "Maintenance", "L0-A". Every screen calls it on its way
// out.
int maint_header_menu();

// The service screens, the F1-F4 actions of the menu. Each reads what it needs
// from the radio, runs its forms, restores every key-table entry it changed
// and repaints the menu header. 1 when the screen ran, 0 when it stopped on a
// failure (its message has been shown).
int reconfigure_screen();
int calibration_screen();
int tracking_screen();
int initialize_screen();

// Largest frame a service screen writes, in bytes (Tracking data's 31).
constexpr int MAINT_FRAME_BYTES_MAX = 32;

// On the open port: shows `standby` (MSG_STANDBY), sets the line speed and
// wakes the radio, then keeps the radio's memory before the write `what`
// (a MaintWrite, maint/keep.h). 1 when it answered and the backup is saved;
// 0 after `handshake_error` (MSG_WAIT) or the backup's own message.
// "G9" and closing the port stay with the caller, whose rules differ.
int maint_wake_radio(CommPort& port, int what, const char* standby, const char* handshake_error);

// What a service write says when the radio does not hold what it was sent.
constexpr const char* MAINT_TEXT_VERIFY_FAILED = "Verify Failed";
// A write of the changes that found none: nothing sent, what the radio holds
// proved to be the image.
constexpr const char* MAINT_TEXT_ALREADY_HELD = "The radio already holds this data, verified.";

// Sends `count` bytes of `data` (at most MAINT_FRAME_BYTES_MAX) as one "G1"
// frame for radio address `address` on the open, awake port, and reads the
// bytes back ("G4"). 1 when the radio holds them; 0 after "Write failed.
// Check Connection." (the device did not take the frame), after the read's
// own "Read failed. Check Connection.", or after "Verify Failed" (the radio
// holds something else, read twice alike or not at all right).
int maint_send_frame(CommPort& port, const uint8_t* data, int count, int address);
// The read-back of maint_send_frame alone, for bytes already sent.
int maint_read_back(CommPort& port, const uint8_t* data, int count, int address);

// Tells the user that a service screen's write has finished and read back
// as written (after "G9"): `text` in a stand-by box, with `count` (how much
// a write of the changes sent, "" for none) as its second line, shown for a
// moment on a real terminal; it goes with the next refresh.
void maint_say_written(const char* text, const std::string& count = "");

// Reads the type/range byte and the tracking data (bytes 0 and 6111-6142)
// into a zeroed maint_image with the prepare transfer. 1 when read (after
// "G9"), 0 otherwise (the transfer has shown its message; no "G9").
int tracking_read();
