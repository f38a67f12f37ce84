// radmaint start-up, the maintenance menu and the program-wide state.
#include <cstring>

#include "data/image.h"
#include "data/settings.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "screen/form.h"
#include "screen/message.h"

const char MAINT_MAKER_LINE[] = " TQ Radio Service Suite ";
const char MAINT_TITLE[] = "ZAN TQ RADIO PROGRAMMING (3.0)";
const char* const MAINT_RADIO_TYPE_TEXTS[MAINT_RADIO_TYPES] = {
    "LOM Scan   (4  Key)", "LOM System (16 Key)", "RXN Scan   (4  Key)", "RXN System (16 Key)"};

MaintRecord maint_record = {{'Z', 'A', 'N', '\0'}, {0x10, 0x01, 0x01}, 0, 0};
uint8_t& maint_radio_type = maint_record.radio_type;
uint8_t& maint_freq_range = maint_record.freq_range;
RadioImage maint_image;
BackupOptions maint_backup_options = {nullptr, 0};

namespace {
constexpr const char WARNING_TITLE[] = "*    *    W A R N I N G    *    *";
constexpr const char WARNING_PERSONNEL[] = "- AUTHORIZED SERVICE PERSONNEL ONLY -";
constexpr uint8_t WARNING_HIGHLIGHT = 0x08;

// The menu shows the port as a byte field; this is its copy of com_port.
uint8_t menu_com_port;

char warning_title_value[sizeof WARNING_TITLE];
char warning_personnel_value[sizeof WARNING_PERSONNEL];
char edit_warning_title[sizeof WARNING_TITLE];
char edit_warning_personnel[sizeof WARNING_PERSONNEL];
char edit_com_port[2];
char edit_cursor[2];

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
const KeyAction MENU_KEY_ACTIONS[FORM_KEY_COUNT] = {
    menu_reconfigure, menu_calibration, menu_tracking, menu_initialize,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

constexpr Field menu_label(uint8_t row, uint8_t column, uint8_t attribute, uint8_t highlight,
                           const char* text) {
  return Field{FIELD_LABEL, 0, row, column, 0, 0, 0, 'c', attribute, highlight,
               nullptr, nullptr, text, nullptr, nullptr};
}

// flags, reserved, row, column, minimum, width, limit, type, attribute,
// highlight, value, help, label, edit, handler
Field menu_fields[] = {
    {FIELD_SKIP, 0, 2, 22, 0, 33, 33, 'c', 0x04, 0x00, warning_title_value, nullptr, nullptr,
     edit_warning_title, nullptr},
    menu_label(4, 18, 0x02, 0, "This program modifies critical data areas"),
    menu_label(5, 18, 0x02, 0, "within the radio's personality.  Improper"),
    menu_label(6, 18, 0x02, 0, "handling could result in an inoperative or"),
    menu_label(7, 18, 0x02, 0, "malfunctioning radio.  Use extreme care."),
    {FIELD_SKIP, 0, 9, 19, 0, 37, 37, 'c', 0x04, 0x00, warning_personnel_value, nullptr, nullptr,
     edit_warning_personnel, nullptr},
    menu_label(11, 18, 0x02, 0, "Please ensure the radio is connected to"),
    menu_label(12, 18, 0x06, 0x08, "COM"),
    {FIELD_SKIP, 0, 12, 21, 0, 1, 1, 'b', 0x06, 0x08, &menu_com_port, nullptr, nullptr,
     edit_com_port, nullptr},
    menu_label(12, 23, 0x02, 0, "before processing."),
    {0, 0, 12, 41, 0, 1, 1, 'c', 0x00, 0x00, nullptr, "maint1.hlp", nullptr, edit_cursor, nullptr},
};
constexpr int MENU_FIELD_COUNT = sizeof menu_fields / sizeof menu_fields[0];
static_assert(MENU_FIELD_COUNT == 11, "the menu has eleven fields");

Field* const MENU_FIELD_LIST[MENU_FIELD_COUNT] = {
    &menu_fields[0], &menu_fields[1], &menu_fields[2], &menu_fields[3],
    &menu_fields[4], &menu_fields[5], &menu_fields[6], &menu_fields[7],
    &menu_fields[8], &menu_fields[9], &menu_fields[10]};

Form menu_form = {nullptr, nullptr, 5, 0, 20, 79, MENU_FIELD_COUNT, MENU_KEY_LABELS,
                  MENU_KEY_ACTIONS, MENU_FIELD_LIST, "maint.hlp", nullptr};
}  // namespace

int maint_read_settings(const char* directory) {
  MaintSettings settings;
  std::memset(&settings, 0, sizeof settings);
  if (!settings_load_maint(directory, &settings)) {
    com_port = 1;
    return 0;
  }
  std::memcpy(maint_record.signature, settings.signature, sizeof maint_record.signature);
  maint_record.signature[sizeof maint_record.signature - 1] = '\0';
  maint_freq_range = static_cast<uint8_t>(settings.freq_range);
  maint_radio_type = static_cast<uint8_t>(settings.radio_type);
  com_port = settings.com_port;
  return 1;
}

int maint_header(const char* screen_name, const char* level_code) {
  return screen_header(header_window, MAINT_MAKER_LINE, MAINT_TITLE, screen_name, level_code);
}

int maint_header_menu() { return maint_header("Maintenance", "L0-A"); }

int maint_start(const char* program_path) {
  char directory[SETTINGS_DIRECTORY_SIZE];
  if (!settings_directory(program_path ? program_path : "", directory, sizeof directory)) {
    directory[0] = '\0';
  }
  if (!screen_start()) return 0;
  if (!form_open(&menu_form)) {
    screen_end();
    return 0;
  }
  maint_read_settings(directory);
  maint_keep_setup(maint_backup_options, directory);
  menu_com_port = static_cast<uint8_t>(com_port);
  maint_header_menu();

  std::memcpy(warning_title_value, WARNING_TITLE, sizeof WARNING_TITLE);
  std::memcpy(warning_personnel_value, WARNING_PERSONNEL, sizeof WARNING_PERSONNEL);
  menu_fields[0].highlight = WARNING_HIGHLIGHT;
  menu_fields[5].highlight = WARNING_HIGHLIGHT;
  form_load(&menu_form);
  form_paint(&menu_form);
  return 1;
}

int maint_menu() { return form_run(&menu_form, 0); }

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
