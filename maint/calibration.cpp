// The Calibration screen: the warning form, the setup form for a radio whose
// type/range byte cannot be trusted, and the write of the whole image.
#include <array>
#include <cstring>

#include "data/image.h"
#include "data/radio_model.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/partial.h"
#include "link/transfer.h"
#include "maint/calibration.h"
#include "maint/forms.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "maint/session.h"
#include "screen/field.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/progress.h"
#include "writer/build.h"

namespace {
// Takes a radio from the first read of its tracking data to a proved write of its calibration
// personality. calibration_screen reads the tracking data, lets calibration_check_radio settle
// type and range, fills the channel table, asks for F1, then builds the image and hands over to
// calibration_write. When the type/range byte is unusable, calibration_setup asks for both values
// and stores a new byte. The steps share maint_image, maint_radio_type and maint_freq_range, so
// their order matters. The range counts from 1 while the setup form is in use and from 0 in the
// other steps.
constexpr const char* CALIBRATION_VERIFYING = "Reading the calibration data back";
constexpr int TYPE_WIDTH = 10;
static_assert(TYPE_WIDTH == RADIO_MODEL_SETUP_WIDTH, "the type field holds a model's setup text");
constexpr int RANGE_MAX_NIBBLE = 10;
constexpr int SETUP_RANGE_FIRST = 1;  // the setup form counts ranges from 1
constexpr int SETUP_RANGE_LAST = 11;

// Choice texts of the setup form, the models' in code order, ended by an
// empty text.
constexpr std::array<const char*, RADIO_MODEL_COUNT + 1> setup_type_texts() {
  std::array<const char*, RADIO_MODEL_COUNT + 1> texts{};
  for (int code = 0; code < RADIO_MODEL_COUNT; code++) texts[code] = RADIO_MODELS[code].setup_text;
  texts[RADIO_MODEL_COUNT] = "";
  return texts;
}
constexpr std::array<const char*, RADIO_MODEL_COUNT + 1> SETUP_TYPE_TEXTS = setup_type_texts();

char setup_type_value[TYPE_WIDTH + 1];
char setup_type_edit[TYPE_WIDTH + 1];
char setup_range_edit[3];

char warning_edit[2];

// clang-format off
const MaintWarning WARNING = {
    .title_column = 11,
    .title = "* *  W A R N I N G  * *",
    .line_column = 6,
    .lines = {"You are about to calibrate the",
              "radio. This action will result",
              "in loss of the personality within",
              "the radio. After calibration is",
              "completed, use the reconfigure",
              "option to adjust power, modulation,",
              "and squelch levels."},
    .cursor_column = 25,
    .cursor_edit = warning_edit,
    .question_column = 6,
    .question = "Are you sure?   Yes - Press F1",
};
// clang-format on

Field setup_fields[] = {
    maint_label(1, 17, 0x04, "Calibration"),
    maint_label(3, 11, 0x02, "Radio Type :"),
    {.flags = FIELD_CHOICE,
     .row = 3,
     .column = 24,
     .width = TYPE_WIDTH,
     .limit = TYPE_WIDTH,
     .type = 'c',
     .attribute = 0x06,
     .highlight = 0x08,
     .value = setup_type_value,
     .help_file = "cal_rad.hlp",
     .label = "Press TAB to toggle, F9 for help.",
     .edit = setup_type_edit,
     .handler = calibration_type_handler},
    maint_label(5, 6, 0x02, "Frequency Range :"),
    {.row = 5,
     .column = 24,
     .width = 2,
     .limit = 2,
     .type = 'b',
     .attribute = 0x06,
     .highlight = 0x08,
     .value = &maint_record.freq_range,
     .help_file = "cal_rng.hlp",
     .label = "Enter the frequency range for this radio",
     .edit = setup_range_edit,
     .handler = calibration_range_handler},
    maint_label(8, 6, 0x02, "1. 136 - 160       7. 450 - 470"),
    maint_label(9, 6, 0x02, "2. 150 - 174       8. 470 - 488"),
    maint_label(10, 6, 0x02, "3. 403 - 423       9. 482 - 500"),
    maint_label(11, 6, 0x02, "4. 410 - 430      10. 494 - 512"),
    maint_label(12, 6, 0x02, "5. 420 - 440      11. 806 - 870"),
    maint_label(13, 6, 0x02, "6. 440 - 460"),
};
// Index of the choice field in setup_fields, after two labels; a field inserted before it means
// changing this number.
constexpr int SETUP_TYPE_FIELD = 2;

constexpr int SETUP_FIELD_COUNT = sizeof setup_fields / sizeof setup_fields[0];
static_assert(SETUP_FIELD_COUNT == 11, "eleven setup fields");

Field* setup_list[SETUP_FIELD_COUNT];

// One label per function key from F1 to F10, so Help stands ninth and Back tenth.
const char* const SETUP_KEY_LABELS[FORM_KEY_COUNT] = {
    " Yes  ", "  No  ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, " Help ", " Back "};

Form setup_form = {.top = 5,
                   .left = 17,
                   .bottom = 20,
                   .right = 62,
                   .field_count = SETUP_FIELD_COUNT,
                   .key_labels = SETUP_KEY_LABELS,
                   .key_actions = MAINT_NO_KEY_ACTIONS,
                   .fields = setup_list,
                   .help_file = "cal_set.hlp"};

// The form takes an array of pointers. Both calibration_screen and calibration_setup fill it, so
// either can be entered first; repeating it stores the same pointers.
void fill_field_lists() {
  for (int i = 0; i < SETUP_FIELD_COUNT; i++) setup_list[i] = &setup_fields[i];
}
}  // namespace

int calibration_type_handler(Window*, void*, char*, int key, int) {
  // Other keys return 1 and leave the choice as it is; only TAB moves it.
  if (key != KC_TAB) return 1;
  field_cycle_choice(&setup_form, SETUP_TYPE_FIELD, &maint_radio_type, SETUP_TYPE_TEXTS.data(),
                     key);
  return 0;
}

int calibration_range_handler(Window*, void*, char*, int, int) {
  // The range is still the form's own count here: 0 and 12 bring the message, while 11 passes and
  // becomes 10 after the form closes.
  if (maint_freq_range < SETUP_RANGE_FIRST || maint_freq_range > SETUP_RANGE_LAST) {
    message_box(MSG_ATTRIBUTE, "Invalid range number", MSG_WAIT, nullptr);
    return 0;
  }
  return 1;
}

int calibration_setup() {
  fill_field_lists();
  message_box(MSG_ATTRIBUTE, "Personality corrupted - cannot determine radio type", MSG_WAIT,
              nullptr);
  // Leaving here comes before the key table is changed, so nothing has to be put back and the
  // image keeps its type/range byte.
  if (!form_open(&setup_form)) return 0;
  maint_freq_range = SETUP_RANGE_FIRST;
  maint_radio_type = 0;
  // The copy leaves out the terminator, which the cleared buffer supplies. Text 0 goes with the
  // type code 0 set above.
  std::memset(setup_type_value, 0, sizeof setup_type_value);
  std::memcpy(setup_type_value, SETUP_TYPE_TEXTS[0], std::strlen(SETUP_TYPE_TEXTS[0]));
  maint_header("Setup", "L1-A");

  // These three meanings hold only while this form runs; the plain key codes are put back below on
  // the way out.
  key_table_set(KC_ENTRY_F1, KC_DO);
  key_table_set(KC_ENTRY_F2, KC_DONT);
  key_table_set(KC_ENTRY_F10, KC_DONE);
  form_load(&setup_form);
  form_paint(&setup_form);
  int key = form_run(&setup_form, 0);
  form_close(&setup_form);

  // The high nibble is the type code plus 1, the low nibble the range counted from 0. Type code 2
  // with range 5 gives 3 * 16 + 4 = 52, or 0x34. The byte is stored whichever key closed the form;
  // after F2 or F10 the result 0 stops the screen before anything is built.
  maint_image.bytes[IMAGE_TYPE_RANGE] =
      static_cast<uint8_t>((maint_radio_type + 1) * 16 + (maint_freq_range - 1));
  maint_freq_range = static_cast<uint8_t>(maint_freq_range - 1);

  key_table_set(KC_ENTRY_F1, KC_F1);
  key_table_set(KC_ENTRY_F2, KC_F2);
  key_table_set(KC_ENTRY_F10, KC_F10);
  return key == KC_DONT || key == KC_DONE ? 0 : 1;
}

int calibration_check_radio() {
  // Tested first because the setup form can replace a type and a range, but not the tracking
  // levels the table is made from.
  if (!build_has_tracking_data(maint_image)) {
    message_box(MSG_ATTRIBUTE, "The radio must have Tracking Data", MSG_WAIT, nullptr);
    return 0;
  }
  uint8_t type_range = maint_image.bytes[IMAGE_TYPE_RANGE];
  int range_nibble = type_range & 0x0F;
  // A type nibble of 0 names no radio model either.
  if (!radio_model(image_radio_type(type_range)) || range_nibble > RANGE_MAX_NIBBLE) {
    // A byte of 0x3B, for example, comes here whatever its type, since its range nibble is 11.
    return calibration_setup();
  }
  maint_freq_range = static_cast<uint8_t>(range_nibble);
  return 1;
}

int calibration_write() {
  // "G9" follows a write the radio took, whatever its read-back showed.
  return maint_write_session(MAINT_WRITES_CALIBRATION, [](CommPort& port) {
    // Read for its backup under this handshake, the radio is given only the
    // frames that differ from what it holds; else the whole image.
    static LinkPlan plan;
    // Decides the write and the read-back alike: frames sent by plan are verified by that same
    // plan, a whole write against the whole memory.
    const bool changes = maint_keep_plan(maint_image.bytes, plan) != 0;
    ProgressBox progress = progress_box(MAINT_WRITES[MAINT_WRITES_CALIBRATION].standby);
    // The hook holds the address of this local box, so it is removed before each return from the
    // lambda.
    link_set_progress(port, progress_box_show, &progress);
    const TransferResult sent = changes ? link_write_frames(maint_image.bytes, plan, port)
                                        : link_write_image(maint_image.bytes, port);
    link_set_progress(port, nullptr, nullptr);
    // A failed or stopped write ends here, before the image is recorded as written and before
    // "G9".
    if (sent.status <= 0) return 0;
    // The frames not sent hold the image already.
    maint_keep_written(maint_image.bytes, IMAGE_SIZE, 0);
    // What was written is read back and compared, as radwrite does: the
    // whole memory, or what the read before the write does not prove.
    static RadioImage readback;
    progress = progress_box(CALIBRATION_VERIFYING);
    link_set_progress(port, progress_box_show, &progress);
    // Only status 1 counts as proof. From link_verify_image, both 0 (other content) and -3 (no
    // usable read) become 0.
    const int written =
        (changes ? link_verify_plan(maint_image.bytes, plan, readback.bytes, port)
                 : link_verify_image(maint_image.bytes, readback.bytes, IMAGE_SIZE, port))
            .status == 1;
    link_set_progress(port, nullptr, nullptr);
    if (!written) message_box(MSG_ATTRIBUTE, MAINT_TEXT_VERIFY_FAILED, MSG_WAIT, nullptr);
    link_end(port);
    return written;
  });
}

int calibration_screen() {
  fill_field_lists();
  int ran = 0;
  // The check looks at maint_image, so it runs only after a successful read. If either fails, the
  // result stays 0 and only the menu header is restored.
  if (tracking_read() && calibration_check_radio()) {
    // Needs the range the check settled, and must precede the build, which takes its channel count
    // and levels from the table.
    calibration_fill_table();
    maint_header("Calibration", "L1-A");
    const int key = maint_confirm(WARNING);
    if (key == KC_DO) {
      build_calibration_personality();
      calibration_write();
    }
    // Tells whether the warning returned a key, not whether the radio was written: a failed write
    // still gives 1.
    ran = key != 0;
  }
  maint_header_menu();
  return ran;
}
