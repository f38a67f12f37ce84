// The Initialize screen: the radio type form and the frequency range form
// side by side.
#include <cstring>

#include "data/encoding.h"
#include "data/image.h"
#include "data/radio_model.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "maint/forms.h"
#include "maint/initialize.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "maint/session.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/message.h"

namespace {
constexpr int TYPE_WIDTH = 19;
constexpr int RANGE_WIDTH = 9;
constexpr uint8_t RANGE_ATTRIBUTE = 0x06;
constexpr uint8_t RANGE_CHOSEN_ATTRIBUTE = 0x66;
constexpr int FRAME_PAUSE_CS = 30;

// The same codes index these buffers, the field maps and the shared RADIO_MODELS and FREQ_RANGES
// tables, so a count that differed would send a loop past the end of one of them.
static_assert(INITIALIZE_TYPES == RADIO_MODEL_COUNT, "one type field per radio model");
static_assert(TYPE_WIDTH == RADIO_MODEL_MENU_WIDTH, "a type field holds a model's menu text");
static_assert(INITIALIZE_RANGES == FREQ_RANGE_COUNT, "one range field per frequency range");

// One byte wider than the field: prepare_fields clears each buffer and copies exactly the field's
// width, which leaves the last byte as the NUL.
char type_value[INITIALIZE_TYPES][TYPE_WIDTH + 1];
char type_edit[INITIALIZE_TYPES][TYPE_WIDTH + 1];
char range_value[INITIALIZE_RANGES][RANGE_WIDTH + 1];
char range_edit[INITIALIZE_RANGES][RANGE_WIDTH + 1];

constexpr Field type_field(uint8_t row, int code) {
  return Field{.flags = FIELD_CHOICE,
               .row = row,
               .column = 10,
               .width = TYPE_WIDTH,
               .limit = TYPE_WIDTH,
               .type = 'c',
               .attribute = 0x06,
               .highlight = 0x08,
               .value = type_value[code],
               .help_file = "radtyp.hlp",
               .label = "Use cursor keys to select type",
               .edit = type_edit[code],
               .handler = radio_type_handler};
}

constexpr Field range_field(uint8_t row, int code) {
  return Field{.flags = FIELD_CHOICE,
               .row = row,
               .column = 17,
               .width = RANGE_WIDTH,
               .limit = RANGE_WIDTH,
               .type = 'c',
               .attribute = RANGE_ATTRIBUTE,
               .highlight = 0x08,
               .value = range_value[code],
               .help_file = "freq_rng.hlp",
               .edit = range_edit[code],
               .handler = freq_range_handler};
}

// Not const, because mark_radio_type and radio_type_handler change the flags while the screen
// runs. The title takes index 0, so type code n stands at index n + 1.
Field type_fields[] = {
    maint_label(1, 14, 0x04, "Radio Type"),
    type_field(4, 0),
    type_field(6, 1),
    type_field(8, 2),
    type_field(10, 3),
};

// The band labels stand between the ranges, so a range code is not a fixed distance from its index
// here. A field added or moved must be matched in RANGE_FIELD.
Field range_fields[] = {
    maint_label(1, 12, 0x04, "Frequency Range"),
    maint_label(3, 11, 0x06, "VHF -", 0x08),
    range_field(3, 0),
    range_field(4, 1),
    maint_label(5, 11, 0x06, "UHF -", 0x08),
    range_field(5, 2),
    range_field(6, 3),
    range_field(7, 4),
    range_field(8, 5),
    range_field(9, 6),
    range_field(10, 7),
    range_field(11, 8),
    range_field(12, 9),
    maint_label(13, 11, 0x06, "800 -", 0x08),
    range_field(13, 10),
    maint_label(15, 4, 0x04, "Use cursor keys to select range"),
};

constexpr int TYPE_FIELD_COUNT = sizeof type_fields / sizeof type_fields[0];
constexpr int RANGE_FIELD_COUNT = sizeof range_fields / sizeof range_fields[0];
// These two counts guard the index maps below: 4 types and 1 label, 11 ranges and 5 labels.
static_assert(TYPE_FIELD_COUNT == 5, "five radio type fields");
static_assert(RANGE_FIELD_COUNT == 16, "sixteen frequency range fields");

// Form field index of each type and range code.
constexpr int TYPE_FIELD[INITIALIZE_TYPES] = {1, 2, 3, 4};
// Steps over the labels at 4 and 13: code 1 is index 3, code 2 is index 5, code 9 is index 12 and
// code 10 is index 14.
constexpr int RANGE_FIELD[INITIALIZE_RANGES] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14};

// The forms hold these lists of pointers, which stay null until prepare_fields fills them; it must
// run before either form is opened.
Field* type_list[TYPE_FIELD_COUNT];
Field* range_list[RANGE_FIELD_COUNT];

const char* const KEY_LABELS[FORM_KEY_COUNT] = {"Switch", nullptr, nullptr, nullptr,  " Prog ",
                                                nullptr,  nullptr, nullptr, " Help ", " Back "};
// Both forms share this table. While the range form runs, initialize_switch gives F1 the code
// KC_DONE, so that there the key leaves the form.
const KeyAction KEY_ACTIONS[FORM_KEY_COUNT] = {initialize_switch};

Form type_form = {.top = 5,
                  .left = 0,
                  .bottom = 20,
                  .right = 38,
                  .field_count = TYPE_FIELD_COUNT,
                  .key_labels = KEY_LABELS,
                  .key_actions = KEY_ACTIONS,
                  .fields = type_list,
                  .help_file = "setup.hlp"};
Form range_form = {.top = 5,
                   .left = 39,
                   .bottom = 20,
                   .right = 79,
                   .field_count = RANGE_FIELD_COUNT,
                   .key_labels = KEY_LABELS,
                   .key_actions = KEY_ACTIONS,
                   .fields = range_list,
                   .help_file = "setup.hlp"};

void prepare_fields() {
  for (int i = 0; i < TYPE_FIELD_COUNT; i++) type_list[i] = &type_fields[i];
  for (int i = 0; i < RANGE_FIELD_COUNT; i++) range_list[i] = &range_fields[i];
  for (int code = 0; code < INITIALIZE_TYPES; code++) {
    std::memset(type_value[code], 0, sizeof type_value[code]);
    std::memcpy(type_value[code], RADIO_MODELS[code].menu_text, TYPE_WIDTH);
  }
  for (int code = 0; code < INITIALIZE_RANGES; code++) {
    std::memset(range_value[code], 0, sizeof range_value[code]);
    std::memcpy(range_value[code], FREQ_RANGES[code].text, RANGE_WIDTH);
  }
}
}  // namespace

// Sets FIELD_SKIP on every type field but the chosen one: with maint_radio_type 2, indexes 1, 2
// and 4 are skipped and 3 can be entered. A code outside 0-3 would leave none to enter, so
// initialize_screen checks the radio's byte first.
void mark_radio_type() {
  for (int code = 0; code < INITIALIZE_TYPES; code++) {
    Field& field = type_fields[TYPE_FIELD[code]];
    field.flags = static_cast<uint8_t>(field.flags | FIELD_SKIP);
    if (code == maint_radio_type) field.flags = static_cast<uint8_t>(field.flags & ~FIELD_SKIP);
  }
  mark_freq_range();
}

void mark_freq_range() {
  for (int code = 0; code < INITIALIZE_RANGES; code++) {
    Field& field = range_fields[RANGE_FIELD[code]];
    field.flags = static_cast<uint8_t>(field.flags | FIELD_SKIP);
    field.attribute = RANGE_ATTRIBUTE;
    if (code == maint_freq_range) {
      field.flags = static_cast<uint8_t>(field.flags & ~FIELD_SKIP);
      field.attribute = RANGE_CHOSEN_ATTRIBUTE;
    }
  }
}

// Lifts the skip mark_radio_type set, so the cursor can move on to the other types, then finds the
// code by comparing the field's text with the menu texts. A text that matches none leaves
// maint_radio_type as it was.
int radio_type_handler(Window*, void* value, char*, int, int) {
  for (int code = 0; code < INITIALIZE_TYPES; code++) {
    Field& field = type_fields[TYPE_FIELD[code]];
    field.flags = static_cast<uint8_t>(field.flags & ~FIELD_SKIP);
  }
  for (int code = 0; code < INITIALIZE_TYPES; code++) {
    if (std::strncmp(static_cast<const char*>(value), RADIO_MODELS[code].menu_text, TYPE_WIDTH) ==
        0) {
      maint_radio_type = static_cast<uint8_t>(code);
    }
  }
  return 1;
}

int freq_range_handler(Window*, void*, char*, int key, int) {
  // Leaves the selection alone, so F5 writes the range that is highlighted.
  if (key == KC_DO) return 1;
  // Steps back with wrap-around: from 4 to 3, and from 0 to 10.
  if (key == KC_LEFT || key == KC_UP) {
    maint_freq_range =
        static_cast<uint8_t>(maint_freq_range == 0 ? INITIALIZE_RANGES - 1 : maint_freq_range - 1);
  } else if (key != KC_F10 && key != KC_DONE) {
    // Any key not named above steps forward, and 10 wraps to 0. F10 and KC_DONE leave the form
    // without changing the range.
    maint_freq_range =
        static_cast<uint8_t>(maint_freq_range >= INITIALIZE_RANGES - 1 ? 0 : maint_freq_range + 1);
  }
  mark_freq_range();
  return 1;
}

int initialize_read() {
  maint_keep_forget();  // a screen starts with no memory of the radio kept
  // Bytes beyond the 68 read here stay zero, so nothing from an earlier screen is left in the
  // shared image.
  std::memset(maint_image.bytes, 0, sizeof maint_image.bytes);
  return maint_session([](CommPort& port) {
    link_set_speed(port);
    message_box(MSG_ATTRIBUTE, "Beginning radio handshake sequence.", MSG_STANDBY, nullptr);
    // Stands as the result when the handshake fails, so that path too reaches link_end and reports
    // a failure.
    int result = LINK_READ_FAILED;
    if (!link_handshake(port)) {
      message_box(MSG_ATTRIBUTE, "Error - Check Connections. Recycle power on radio.", MSG_WAIT,
                  nullptr);
    } else {
      LinkIdentity identity = {};
      link_check_type(port, &identity);
      result =
          link_read_hex_block(0, maint_image.bytes, INITIALIZE_READ_COUNT, port, LINK_TIMEOUT_CS);
    }
    link_end(port);
    return result;
  });
}

int initialize_write() {
  return maint_write_session(MAINT_WRITES_INITIALIZE, [](CommPort& port) {
    uint8_t* b = maint_image.bytes;
    b[IMAGE_TYPE_RANGE] = image_type_range_byte(maint_radio_type, maint_freq_range);
    // Comes after the type/range byte is stored, because the checksum is computed from the image
    // as it then stands.
    b[IMAGE_HEADER_CHECKSUM] = image_checksum(b, IMAGE_HEADER_CHECKSUM);
    static const int FRAME_ADDRESS[3] = {0, 32, 64};
    // The frames cover bytes 0-31, 32-63 and 64-67, together the 68 that initialize_read fetched.
    // maint_send_frame refuses more than 32 bytes at a time.
    static const int FRAME_COUNT[3] = {32, 32, 4};
    int sent = 1;
    // Stops at the first frame that is not taken or does not read back alike; frames before it are
    // already in the radio.
    for (int i = 0; i < 3 && sent; i++) {
      sent = maint_send_frame(port, b + FRAME_ADDRESS[i], FRAME_COUNT[i], FRAME_ADDRESS[i]);
      comm_delay(FRAME_PAUSE_CS);
    }
    return sent;
  });
}

// Runs inside the type form's own form_run, so F5 still carries the KC_DO that initialize_screen
// gave it. A write, whether it succeeds or not, returns to the range form.
int initialize_switch(char*, int, Form*, int) {
  key_table_set(KC_ENTRY_F1, KC_DONE);
  int key;
  for (;;) {
    key = form_run(&range_form, 0);
    if (key == KC_DO) {
      initialize_write();
    } else if (key == KC_F10 || key == KC_DONE) {
      break;
    }
  }
  // The type form needs F1's own code again to reach this action the next time.
  key_table_set(KC_ENTRY_F1, KC_F1);
  return key;
}

int initialize_screen() {
  prepare_fields();
  maint_radio_type = 0;
  maint_freq_range = 0;
  // Zero (port not opened) and negative (read failed) both end here, before any form is open, so
  // there is nothing to close.
  if (initialize_read() <= 0) return 0;
  if (!form_open(&type_form)) return 0;
  if (!form_open(&range_form)) {
    form_close(&type_form);
    return 0;
  }

  uint8_t type_range = maint_image.bytes[IMAGE_TYPE_RANGE];
  const int type = image_radio_type(type_range);
  const int range = image_frequency_range(type_range);
  // Both codes must be valid for either to be taken; otherwise the selection stays at 0 and 0.
  const int valid = radio_model(type) && freq_range_valid(range);
  if (valid) {
    maint_radio_type = static_cast<uint8_t>(type);
    maint_freq_range = static_cast<uint8_t>(range);
  }
  // Must follow the choice of codes and precede the painting, since it sets the flags and colours
  // the forms show.
  mark_radio_type();

  maint_header("Initialize", "L1-A");
  form_load(&type_form);
  form_load(&range_form);
  form_paint(&type_form);
  form_paint(&range_form);
  if (!valid) {
    // Such a byte would leave no field to enter; this screen is the one that
    // repairs it, so it starts from the first type and range.
    message_box(MSG_ATTRIBUTE, "The radio's type and frequency range are not valid.", MSG_WAIT,
                "Select both and press F5 to program them.");
  }

  for (;;) {
    // Set again on each pass because F5 gets its own code back as soon as the form ends, before
    // the write shows its messages.
    key_table_set(KC_ENTRY_F5, KC_DO);
    // The + 1 passes over the title label: type code 2 starts the cursor at field 3. After a write
    // the form therefore resumes on the chosen type.
    int key = form_run(&type_form, maint_radio_type + 1);
    key_table_set(KC_ENTRY_F5, KC_F5);
    if (key == KC_DO) {
      initialize_write();
    } else if (key == KC_F10) {
      break;
    }
  }
  form_close(&type_form);
  key_table_set(KC_ENTRY_F5, KC_F5);
  form_close(&range_form);
  maint_header_menu();
  return 1;
}
