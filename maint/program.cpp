// radmaint start-up, the maintenance menu and the program-wide state.
#include <cstring>

#include "data/image.h"
#include "link/comm.h"
#include "settings/port.h"
#include "settings/settings.h"
#include "maint/forms.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "screen/form.h"
#include "screen/message.h"

// Brings the maintenance program up, runs its menu and takes it down, and holds the state the
// service screens share: the maintenance record, the radio image and the port. maint_run drives
// the sequence: maint_start opens screen and form, reads the settings, resolves the port and
// paints; maint_menu then runs the form, whose key actions enter the service screens; maint_end
// closes both again. A device option must be given to maint_set_device before maint_start, because
// the port is resolved there.
const char MAINT_MAKER_LINE[] = " TQ Radio Service Suite ";
const char MAINT_TITLE[] = "ZAN TQ RADIO PROGRAMMING (3.0)";

// These values stand when the settings file cannot be loaded, since maint_read_settings then
// leaves the record untouched.
MaintRecord maint_record = {{'Z', 'A', 'N', '\0'}, {0x10, 0x01, 0x01}, 0, 0};
// Both names are references into maint_record, so an assignment such as the Reconfigure screen's
// to maint_freq_range changes the record itself.
uint8_t& maint_radio_type = maint_record.radio_type;
uint8_t& maint_freq_range = maint_record.freq_range;
// The Reconfigure screen clears this image before each read and re-encodes channel records inside
// it before sending them, so it can hold a partial read after a failure.
RadioImage maint_image;
BackupOptions maint_backup_options = {nullptr, 0};

namespace {
constexpr const char WARNING_TITLE[] = "*    *    W A R N I N G    *    *";
constexpr const char WARNING_PERSONNEL[] = "- AUTHORIZED SERVICE PERSONNEL ONLY -";
constexpr uint8_t WARNING_HIGHLIGHT = 0x08;

// The menu shows the COM port as a byte field; this is its number. A device
// given with -p is shown by its path in place of "COM n".
uint8_t menu_com_port;
// The row ends where the row above it does (column 57): the service screens'
// windows cover no more of the menu behind them.
char menu_device[21];
// These four are indexes into menu_fields; inserting or moving a field there means changing them
// too.
constexpr int MENU_COM_LABEL = 7;  // "COM"
constexpr int MENU_COM_FIELD = 8;  // its number
constexpr int MENU_COM_AFTER = 9;  // "before processing."
constexpr int MENU_CURSOR = 10;    // where the cursor waits, after the row's text
constexpr int MENU_CURSOR_COLUMN = 41;
constexpr int MENU_DEVICE_COLUMN = 18;

// What -p gave, and the port as resolved from it or the COM number.
const char* device_option = nullptr;
SettingsPort resolved = {"", 0, ""};

// Writable buffers for the fields, sized with the terminator; they stay empty until maint_start
// copies the texts in.
char warning_title_value[sizeof WARNING_TITLE];
char warning_personnel_value[sizeof WARNING_PERSONNEL];
char edit_warning_title[sizeof WARNING_TITLE];
char edit_warning_personnel[sizeof WARNING_PERSONNEL];
char edit_com_port[2];
char edit_cursor[2];

// Like the three actions after it, this drops the screen's own result and returns 0 whether the
// screen succeeded or not.
int menu_reconfigure(char*, int, Form*, int) {
  reconfigure_screen();
  return 0;
}
int menu_calibration(char*, int, Form*, int) {
  calibration_screen();
  return 0;
}
int menu_tracking(char*, int, Form*, int) {
  tracking_screen();
  return 0;
}
int menu_initialize(char*, int, Form*, int) {
  initialize_screen();
  return 0;
}

const char* const MENU_KEY_LABELS[FORM_KEY_COUNT] = {
    "Recon ", "Calib ", "Track ", "RadTyp", nullptr, nullptr, nullptr, nullptr, " Help ", " Back "};
// Each position pairs with the label at the same position: slot 0 is "Recon " and
// menu_reconfigure. Slots 8 and 9 have labels but no action here.
const KeyAction MENU_KEY_ACTIONS[FORM_KEY_COUNT] = {
    menu_reconfigure, menu_calibration, menu_tracking, menu_initialize, nullptr,
    nullptr,          nullptr,          nullptr,       nullptr,         nullptr};

Field menu_fields[] = {
    {.flags = FIELD_SKIP,
     .row = 2,
     .column = 22,
     .width = 33,
     .limit = 33,
     .type = 'c',
     .attribute = 0x04,
     .value = warning_title_value,
     .edit = edit_warning_title},
    maint_label(4, 18, 0x02, "This program modifies critical data areas"),
    maint_label(5, 18, 0x02, "within the radio's personality.  Improper"),
    maint_label(6, 18, 0x02, "handling could result in an inoperative or"),
    maint_label(7, 18, 0x02, "malfunctioning radio.  Use extreme care."),
    {.flags = FIELD_SKIP,
     .row = 9,
     .column = 19,
     .width = 37,
     .limit = 37,
     .type = 'c',
     .attribute = 0x04,
     .value = warning_personnel_value,
     .edit = edit_warning_personnel},
    maint_label(11, 18, 0x02, "Please ensure the radio is connected to"),
    maint_label(12, 18, 0x06, "COM", 0x08),
    {.flags = FIELD_SKIP,
     .row = 12,
     .column = 21,
     .width = 1,
     .limit = 1,
     .type = 'b',
     .attribute = 0x06,
     .highlight = 0x08,
     .value = &menu_com_port,
     .edit = edit_com_port},
    maint_label(12, 23, 0x02, "before processing."),
    maint_cursor(12, 41, edit_cursor, "maint1.hlp"),
};
constexpr int MENU_FIELD_COUNT = sizeof menu_fields / sizeof menu_fields[0];
static_assert(MENU_FIELD_COUNT == 11, "the menu has eleven fields");

// The list points at the fields themselves, so what show_port and maint_start change in
// menu_fields is what the form sees.
Field* const MENU_FIELD_LIST[MENU_FIELD_COUNT] = {&menu_fields[0], &menu_fields[1], &menu_fields[2],
                                                  &menu_fields[3], &menu_fields[4], &menu_fields[5],
                                                  &menu_fields[6], &menu_fields[7], &menu_fields[8],
                                                  &menu_fields[9], &menu_fields[10]};

Form menu_form = {.top = 5,
                  .left = 0,
                  .bottom = 20,
                  .right = 79,
                  .field_count = MENU_FIELD_COUNT,
                  .key_labels = MENU_KEY_LABELS,
                  .key_actions = MENU_KEY_ACTIONS,
                  .fields = MENU_FIELD_LIST,
                  .help_file = "maint.hlp"};
}  // namespace

// Keeps the pointer, not a copy, so the string must outlive its use here. The pointer is stored
// even when 0 is returned for a path that leaves no room for its terminator.
int maint_set_device(const char* device) {
  device_option = device;
  return device == nullptr || std::strlen(device) < SETTINGS_DEVICE_SIZE;
}

// When the device or number does not resolve, the port falls back to COM 1 with no device.
void maint_use_port(int com_number) {
  if (!settings_port(device_option, com_number, &resolved)) settings_port(nullptr, 1, &resolved);
}

// The reference follows later maint_use_port calls; it is not a snapshot.
const SettingsPort& maint_port() { return resolved; }

// The port is constructed on the first call, and every caller shares that one object.
CommPort& maint_session_port() {
  static CommPort port;
  return port;
}

namespace {

// Row 12 of the menu names the port: "COM n", or the device given with -p.
void show_port() {
  Field& label = menu_fields[MENU_COM_LABEL];
  Field& number = menu_fields[MENU_COM_FIELD];
  Field& after = menu_fields[MENU_COM_AFTER];
  Field& cursor = menu_fields[MENU_CURSOR];
  menu_com_port = static_cast<uint8_t>(resolved.com);
  if (resolved.com > 0) {
    label.label = "COM";
    label.width = label.limit = 3;
    number.width = number.limit = 1;
    // With "COM" in columns 18-20 and the number in 21, the text starts at 18 + 5 = 23, one blank
    // after the number.
    after.column = MENU_DEVICE_COLUMN + 5;
    cursor.column = MENU_CURSOR_COLUMN;
    return;
  }
  // The end of a long path says more than its start: "...by-id/usb-x".
  const size_t room = sizeof menu_device - 1;
  const size_t length = std::strlen(resolved.device);
  if (length <= room)
    std::snprintf(menu_device, sizeof menu_device, "%s", resolved.device);
  else
    std::snprintf(menu_device, sizeof menu_device, "...%s", resolved.device + length - (room - 3));
  label.label = menu_device;
  label.width = label.limit = static_cast<uint8_t>(std::strlen(menu_device));
  // Zero width takes the number out of the row, as the path stands in its place.
  number.width = number.limit = 0;
  // One blank follows the path: "/dev/ttyUSB0" has 12 characters, so the text starts at 18 + 12 +
  // 1 = 31. The cursor moves right with it but never left of column 41.
  after.column = static_cast<uint8_t>(MENU_DEVICE_COLUMN + label.width + 1);
  const int end = after.column + after.width + 1;
  cursor.column = static_cast<uint8_t>(end > MENU_CURSOR_COLUMN ? end : MENU_CURSOR_COLUMN);
}

}  // namespace

int maint_read_settings(const char* directory) {
  MaintSettings settings;
  std::memset(&settings, 0, sizeof settings);
  if (!settings_load_maint(directory, &settings)) {
    maint_use_port(1);
    return 0;
  }
  std::memcpy(maint_record.signature, settings.signature, sizeof maint_record.signature);
  // Forces a terminator, whatever bytes the settings supplied.
  maint_record.signature[sizeof maint_record.signature - 1] = '\0';
  maint_freq_range = static_cast<uint8_t>(settings.freq_range);
  maint_radio_type = static_cast<uint8_t>(settings.radio_type);
  maint_use_port(settings.com_port);
  return 1;
}

int maint_header(const char* screen_name, const char* level_code) {
  return screen_header(header_window, MAINT_MAKER_LINE, MAINT_TITLE, screen_name, level_code);
}

int maint_header_menu() { return maint_header("Maintenance", "L0-A"); }

int maint_start(const char* program_path) {
  char directory[SETTINGS_DIRECTORY_SIZE];
  // A null path is passed on as an empty string, and a failed lookup leaves an empty directory, so
  // the calls below still get a terminated string.
  if (!settings_directory(program_path ? program_path : "", directory, sizeof directory)) {
    directory[0] = '\0';
  }
  if (!screen_start()) return 0;
  if (!form_open(&menu_form)) {
    // The screen is already up here and maint_run skips maint_end after a failed start, so it has
    // to be ended now.
    screen_end();
    return 0;
  }
  // The result is ignored because a failed load still leaves a usable record and COM 1. It must
  // precede show_port, which reads the resolved port.
  maint_read_settings(directory);
  maint_keep_setup(maint_backup_options, directory);
  show_port();
  maint_header_menu();

  std::memcpy(warning_title_value, WARNING_TITLE, sizeof WARNING_TITLE);
  std::memcpy(warning_personnel_value, WARNING_PERSONNEL, sizeof WARNING_PERSONNEL);
  // Fields 0 and 5 are the two warning lines, the ones without a highlight in the table.
  menu_fields[0].highlight = WARNING_HIGHLIGHT;
  menu_fields[5].highlight = WARNING_HIGHLIGHT;
  form_load(&menu_form);
  form_paint(&menu_form);
  return 1;
}

int maint_menu() { return form_run(&menu_form, 0); }

// Undoes maint_start in reverse order; call it only after maint_start returned 1.
void maint_end() {
  form_close(&menu_form);
  screen_end();
}

int maint_run(const char* program_path) {
  if (!maint_start(program_path)) return 1;
  maint_menu();
  maint_end();
  return 0;
}
