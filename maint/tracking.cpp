// The Tracking Data screen and its forms.
#include <cstring>

#include "data/image.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "maint/forms.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "maint/session.h"
#include "maint/tracking.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/message.h"

// Shows level bytes of the radio's memory image as two-digit hex text in one of two forms, and on
// confirmation writes the edited bytes back along with an adjusted checksum. tracking_screen needs
// tracking_read to fill maint_image first, then copies the bytes into tracking_text through
// TRACKING_TEXT_BYTES; build_block goes back from text to bytes through the same table. A slot
// number therefore ties together a field, its text and its image address. Both writes share
// write_block and differ in byte count, slot count and kind.
char tracking_text[TALKAROUND_LEVELS][3];

// Indexed by slot, not sorted by address. Slots 0-11 lie in 6112-6129 and slots 12-20 in
// 6130-6142, so the shorter write covers exactly the first twelve. Addresses in those ranges that
// are absent here, such as 6113 or 6134, have no field and are sent back as read.
const int TRACKING_TEXT_BYTES[TALKAROUND_LEVELS] = {
    6117, 6119, 6121,  // Pwr-High
    6127, 6128, 6129,  // Pwr-Low
    6122, 6124, 6126,  // TX Mod
    6112, 6114, 6116,  // Sqlch Op
    6133, 6135, 6137,  // talkaround Pwr-High
    6130, 6131, 6132,  // talkaround Pwr-Low
    6138, 6140, 6142,  // talkaround TX Mod
};

namespace {
// Lowest range nibble that gets the talkaround form and the 31-byte write: 9 still gets the
// tracking form and 18 bytes.
constexpr int RANGE_800 = 10;
// Both limits are exclusive: FF (255) passes here, and below 1F (31) passes while 20 (32) is
// refused.
constexpr unsigned LIMIT_FF = 256;
constexpr unsigned LIMIT_1F = 32;

// Edit buffers handed to the fields apart from their values, one per slot, each with room for two
// digits and NUL.
char tracking_edit[TALKAROUND_LEVELS][3];

constexpr const char PROMPT_FF[] = "Enter value 00 to FF. Press F9 for help.";
constexpr const char PROMPT_1F[] = "Enter value 00 to 1F. Press F9 for help.";

// A level field showing tracking_text[slot]; `modulation` selects the 00-1F
// check.
constexpr Field level(uint8_t row, uint8_t column, int slot, const char* help, bool modulation) {
  // The slot picks the value and the edit buffer together, so slots 0-11 of both forms share the
  // same storage. One flag picks both the prompt and the handler, which keeps the range shown and
  // the range checked the same.
  return Field{.flags = FIELD_UPPER,
               .row = row,
               .column = column,
               .width = 2,
               .limit = 2,
               .type = 'c',
               .attribute = 0x06,
               .highlight = 0x08,
               .value = tracking_text[slot],
               .help_file = help,
               .label = modulation ? PROMPT_1F : PROMPT_FF,
               .edit = tracking_edit[slot],
               .handler = modulation ? tracking_check_1f : tracking_check_ff};
}

// clang-format off
Field tracking_fields[] = {
    maint_label(1, 16, 0x04, "Tracking Data"),
    maint_label(4, 18, 0x02, "Low     Medium    High"),
    maint_label(6, 6, 0x02, "Pwr-High"),
    level(6, 19, 0, "pwr_hi.hlp", false),
    level(6, 28, 1, "pwr_hi.hlp", false),
    level(6, 37, 2, "pwr_hi.hlp", false),
    maint_label(8, 6, 0x02, "Pwr-Low"),
    level(8, 19, 3, "pwr_low.hlp", false),
    level(8, 28, 4, "pwr_low.hlp", false),
    level(8, 37, 5, "pwr_low.hlp", false),
    maint_label(10, 6, 0x02, "TX Mod"),
    level(10, 19, 6, "tx_mod.hlp", true),
    level(10, 28, 7, "tx_mod.hlp", true),
    level(10, 37, 8, "tx_mod.hlp", true),
    maint_label(12, 6, 0x02, "Sqlch Op"),
    level(12, 19, 9, "sq_op.hlp", false),
    level(12, 28, 10, "sq_op.hlp", false),
    level(12, 37, 11, "sq_op.hlp", false),
};
// clang-format on

Field talkaround_fields[] = {
    maint_label(1, 16, 0x04, "Tracking Data"),
    maint_label(3, 18, 0x02, "Low     Medium    High"),
    maint_label(4, 6, 0x02, "Pwr-High"),
    level(4, 19, 0, "pwr_hi.hlp", false),
    level(4, 28, 1, "pwr_hi.hlp", false),
    level(4, 37, 2, "pwr_hi.hlp", false),
    maint_label(5, 6, 0x02, "Pwr-Low"),
    level(5, 19, 3, "pwr_low.hlp", false),
    level(5, 28, 4, "pwr_low.hlp", false),
    level(5, 37, 5, "pwr_low.hlp", false),
    maint_label(6, 6, 0x02, "TX Mod"),
    level(6, 19, 6, "tx_mod.hlp", true),
    level(6, 28, 7, "tx_mod.hlp", true),
    level(6, 37, 8, "tx_mod.hlp", true),
    maint_label(7, 6, 0x02, "Sqlch Op"),
    level(7, 19, 9, "sq_op.hlp", false),
    level(7, 28, 10, "sq_op.hlp", false),
    level(7, 37, 11, "sq_op.hlp", false),
    maint_label(9, 4, 0x04, "Talkaround: (800 band radios only)"),
    maint_label(10, 6, 0x02, "Pwr-High"),
    level(10, 19, 12, "pwr_hi.hlp", false),
    level(10, 28, 13, "pwr_hi.hlp", false),
    level(10, 37, 14, "pwr_hi.hlp", false),
    maint_label(11, 6, 0x02, "Pwr-Low"),
    level(11, 19, 15, "pwr_low.hlp", false),
    level(11, 28, 16, "pwr_low.hlp", false),
    level(11, 37, 17, "pwr_low.hlp", false),
    maint_label(12, 6, 0x02, "TX Mod"),
    level(12, 19, 18, "tx_mod.hlp", true),
    level(12, 28, 19, "tx_mod.hlp", true),
    level(12, 37, 20, "tx_mod.hlp", true),
};

char confirm_edit[2];

// clang-format off
const MaintWarning CONFIRM = {
    .title_column = 9,
    .title = "* *   W A R N I N G   * *",
    .line_column = 3,
    .lines = {"You are about to program the tracking",
              "data in the radio. This does not update",
              "the power, modulation, or squelch levels",
              "on each channel. In order to update each",
              "channel write a saved personality to the",
              "radio or read the personality and write",
              "it back to the radio."},
    .cursor_column = 24,
    .cursor_edit = confirm_edit,
    .question_column = 7,
    .question = "Are you sure?  Yes - Press F1",
};
// clang-format on

constexpr int TRACKING_FIELD_COUNT = sizeof tracking_fields / sizeof tracking_fields[0];
constexpr int TALKAROUND_FIELD_COUNT = sizeof talkaround_fields / sizeof talkaround_fields[0];
// Title, column heading, four row labels and twelve levels make 18. The talkaround form adds a
// heading, three row labels and nine levels, which makes 31. These count fields; that they equal
// the byte counts of the two writes is a coincidence.
static_assert(TRACKING_FIELD_COUNT == 18, "eighteen tracking fields");
static_assert(TALKAROUND_FIELD_COUNT == 31, "thirty-one talkaround fields");

// The forms take arrays of pointers, which stay null until fill_field_lists has run.
Field* tracking_list[TRACKING_FIELD_COUNT];
Field* talkaround_list[TALKAROUND_FIELD_COUNT];

Form tracking_form = {.top = 5,
                      .left = 17,
                      .bottom = 20,
                      .right = 62,
                      .field_count = TRACKING_FIELD_COUNT,
                      .key_labels = MAINT_PROG_KEY_LABELS,
                      .key_actions = MAINT_NO_KEY_ACTIONS,
                      .fields = tracking_list,
                      .help_file = "track.hlp"};
Form talkaround_form = {.top = 5,
                        .left = 17,
                        .bottom = 20,
                        .right = 62,
                        .field_count = TALKAROUND_FIELD_COUNT,
                        .key_labels = MAINT_PROG_KEY_LABELS,
                        .key_actions = MAINT_NO_KEY_ACTIONS,
                        .fields = talkaround_list,
                        .help_file = "track.hlp"};

// Has to run before form_open sees either form. Running it again on a later visit stores the same
// addresses.
void fill_field_lists() {
  for (int i = 0; i < TRACKING_FIELD_COUNT; i++) tracking_list[i] = &tracking_fields[i];
  for (int i = 0; i < TALKAROUND_FIELD_COUNT; i++) talkaround_list[i] = &talkaround_fields[i];
}

// Only the low nibble counts: a byte of 0x3A gives 10, whatever its high nibble holds.
int range_of_image() { return maint_image.bytes[IMAGE_TYPE_RANGE] & 0x0F; }

// A value in range passes silently; otherwise the message is shown and 0 tells the caller to
// refuse the text.
int check_limit(const void* value, unsigned limit, const char* message) {
  if (hex_text_value(static_cast<const char*>(value)) < limit) return 1;
  message_box(MSG_ATTRIBUTE, message, MSG_WAIT, nullptr);
  return 0;
}

// The block written at 6112: each edited byte from its text, every other
// byte as read.
void build_block(uint8_t* block, int count, int levels) {
  // With the text "3C" in slot 0, i = 5 gives address 6117, which matches that slot, so block[5]
  // becomes 0x3C. At i = 1, address 6113 matches no slot and the image byte stays. Passing 12
  // levels keeps the talkaround texts out of the search.
  for (int i = 0; i < count; i++) {
    int address = TRACKING_WRITE_ADDRESS + i;
    block[i] = maint_image.bytes[address];
    for (int slot = 0; slot < levels; slot++) {
      if (TRACKING_TEXT_BYTES[slot] == address) {
        block[i] = static_cast<uint8_t>(hex_text_value(tracking_text[slot]) & 0xFF);
      }
    }
  }
}

static_assert(TALKAROUND_WRITE_COUNT <= MAINT_FRAME_BYTES_MAX, "the block is one frame");

// The radio's bytes from the block's address to the name block's checksum
// (6112-6143), as it holds them now: read until two reads agree, up to three
// reads. 1, or 0 after the read's notice.
constexpr int HELD_COUNT = IMAGE_NAME_CHECKSUM + 1 - TRACKING_WRITE_ADDRESS;
// 6143 + 1 - 6112 = 32, so the checksum sits at index 31, just past the longest block (indexes
// 0-30).
static_assert(HELD_COUNT == 32, "the block and the checksum after it");

int read_held(CommPort& port, uint8_t* held) {
  static uint8_t memory[IMAGE_SIZE];  // each byte at its own address
  uint8_t reads[3][HELD_COUNT];
  for (int k = 0; k < 3; k++) {
    // A short read gives up at once; the further rounds are for reads that complete but disagree.
    if (link_read_hex_block(TRACKING_WRITE_ADDRESS, memory, HELD_COUNT, port, LINK_TIMEOUT_CS) !=
        HELD_COUNT)
      return 0;
    std::memcpy(reads[k], memory + TRACKING_WRITE_ADDRESS, HELD_COUNT);
    // Each read is compared with all earlier ones, so the third may match either the first or the
    // second: A, B, A succeeds. The first read has nothing to match, so at least two are made.
    for (int j = 0; j < k; j++) {
      if (std::memcmp(reads[j], reads[k], HELD_COUNT) != 0) continue;
      std::memcpy(held, reads[k], HELD_COUNT);
      return 1;
    }
  }
  message_box(MSG_ATTRIBUTE, "Read failed. Check Connection.", MSG_WAIT, nullptr);
  return 0;
}

// The tracking data lie inside the name block: its checksum (6143) moves by
// what the new block changes in the sum, so that the block adds up as it did
// before (a block that failed stays failing: nothing is hidden).
uint8_t moved_checksum(const uint8_t* held, const uint8_t* block, int count) {
  // Adding old minus new for each byte keeps the total the same modulo 256. If one byte goes from
  // 0x40 to 0x45, a checksum of 0x10 becomes 0x0B, and both pairs add up to 0x50. A negative
  // difference wraps in the unsigned sum, and the final mask keeps the right low byte.
  unsigned checksum = held[HELD_COUNT - 1];
  for (int i = 0; i < count; i++) checksum += held[i] - block[i];
  return static_cast<uint8_t>(checksum & 0xFF);
}

// The block, then the name block's checksum as one more frame, each read
// back.
int write_block(int count, int levels, MaintWriteKind kind) {
  return maint_write_session(kind, [&](CommPort& port) {
    uint8_t block[TALKAROUND_WRITE_COUNT];
    uint8_t held[HELD_COUNT];
    // Everything is prepared before the first frame goes out, so failing to learn what the radio
    // holds ends the work with nothing sent.
    build_block(block, count, levels);
    // What the radio holds: as read for the backup just now, else read here.
    if (const uint8_t* memory = maint_keep_memory())
      std::memcpy(held, memory + TRACKING_WRITE_ADDRESS, HELD_COUNT);
    else if (!read_held(port, held))
      return 0;
    // The difference is taken against the bytes the radio holds now, not against maint_image,
    // because those are the bytes the block replaces.
    const uint8_t checksum = moved_checksum(held, block, count);
    // The checksum goes second and only after the block succeeded, so it is not moved for data
    // that failed to go out. Success needs both frames.
    if (!maint_send_frame(port, block, count, TRACKING_WRITE_ADDRESS)) return 0;
    return maint_send_frame(port, &checksum, 1, IMAGE_NAME_CHECKSUM);
  });
}
}  // namespace

int tracking_check_ff(Window*, void* value, char*, int, int) {
  return check_limit(value, LIMIT_FF, "Tracking Data out of range  00-FF");
}

int tracking_check_1f(Window*, void* value, char*, int, int) {
  return check_limit(value, LIMIT_1F, "Tx Modulation out of range  00-1F");
}

// Returns 1 only when the port opened and the transfer gave a positive status. "G9" is sent only
// in that case, while maint_session closes the port on either result.
int tracking_read() {
  maint_keep_forget();  // a screen starts with no memory of the radio kept
  return maint_session([](CommPort& port) {
    // Clearing first keeps bytes of an earlier radio from showing through if this read stops
    // early.
    std::memset(maint_image.bytes, 0, sizeof maint_image.bytes);
    const int result = transfer_prepare(maint_image.bytes, port).status;
    if (result > 0) link_end(port);
    return result > 0 ? 1 : 0;
  });
}

int tracking_write() {
  return write_block(TRACKING_WRITE_COUNT, TRACKING_LEVELS, MAINT_WRITES_TRACKING);
}

int talkaround_write() {
  return write_block(TALKAROUND_WRITE_COUNT, TALKAROUND_LEVELS, MAINT_WRITES_TALKAROUND);
}

// The write is chosen from the same image nibble that tracking_screen used to pick the form. The
// result of the write is dropped, so the form stays open after success and failure alike.
void tracking_confirm() {
  if (maint_confirm(CONFIRM) == KC_DO) {
    if (range_of_image() < RANGE_800) {
      tracking_write();
    } else {
      talkaround_write();
    }
  }
}

int tracking_screen() {
  fill_field_lists();
  // Returns before the header is drawn, so there is no screen state to restore on this path.
  if (!tracking_read()) return 0;
  maint_header("Tracking Data", "L1-A");

  // Which form is shown is decided once, from the byte as read; a range
  // nibble of 11 to 15 gets the talkaround form.
  int talkaround = range_of_image() >= RANGE_800;
  Form* form = talkaround ? &talkaround_form : &tracking_form;
  int levels = talkaround ? TALKAROUND_LEVELS : TRACKING_LEVELS;
  for (int slot = 0; slot < levels; slot++) {
    // Three bytes take the NUL along with the two digits. With the tracking form, slots 12-20 are
    // not refreshed, but they are neither shown nor written then.
    std::memcpy(tracking_text[slot], hex_byte_text(maint_image.bytes[TRACKING_TEXT_BYTES[slot]]),
                3);
  }

  int ran = 0;
  if (form_open(form)) {
    ran = 1;
    form_load(form);
    form_paint(form);
    for (;;) {
      // F5 stands for KC_DO only while the form runs. It gets its own code back before
      // tracking_confirm, which takes KC_DO as the "Yes" answer. Any key other than KC_DO, KC_F10
      // or KC_DONE simply runs the form again.
      key_table_set(KC_ENTRY_F5, KC_DO);
      int key = form_run(form, 0);
      key_table_set(KC_ENTRY_F5, KC_F5);
      if (key == KC_DO) {
        tracking_confirm();
      } else if (key == KC_F10 || key == KC_DONE) {
        break;
      }
    }
    form_close(form);
  }
  key_table_set(KC_ENTRY_F5, KC_F5);
  maint_header_menu();
  return ran;
}
