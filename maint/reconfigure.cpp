// The Reconfigure screen ("Channel Data Screen"): reads the whole radio,
// shows the channels of one mode eight at a time with their levels, and on
// F5 writes the channel record under the cursor back in one "G1" frame.
#include "maint/reconfigure.h"

#include <array>
#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/image.h"
#include "data/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "maint/forms.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "maint/session.h"
#include "screen/form.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/progress.h"

namespace {

// ---- Band limits -------------------------------------------------------------
struct BandLimits {
  double lower;  // MHz, inclusive
  double upper;  // MHz, inclusive
};

constexpr BandLimits RECON_BAND_LIMITS[FREQ_RANGE_COUNT] = {
    {126.0, 170.0}, {140.0, 184.0}, {393.0, 433.0}, {400.0, 440.0},
    {410.0, 450.0}, {430.0, 470.0}, {440.0, 480.0}, {460.0, 498.0},
    {472.0, 510.0}, {484.0, 522.0}, {796.0, 880.0},
};

// ---- Messages ------------------------------------------------------------------
constexpr const char* RECON_MSG_CORRUPTED = "Radio contains corrupted data.";
constexpr const char* RECON_MSG_READING = "Reading radio personality.";  // the transfer's own stand-by line
constexpr const char* RECON_MSG_NO_CHANNEL = "Attempted move has no channel.";
constexpr const char* RECON_MSG_INVALID_MODE = "Invalid mode entered.";
constexpr const char* RECON_MSG_NO_MODE = "Mode does not exist.";
constexpr const char* RECON_MSG_PAGE_UP = "Cannot Page Up.";
constexpr const char* RECON_MSG_PAGE_DOWN = "Cannot Page Down.";


// ---- Form layout ------------------------------------------------------------------
enum {
  RECON_FIELD_TITLE = 0,
  RECON_FIELD_MODE_LABEL = 1,
  RECON_FIELD_MODE = 2,
  RECON_FIELD_RADIO_TYPE = 3,
  RECON_FIELD_HEADER = 4,
  RECON_FIELD_HEADER2 = 5,
  RECON_FIELD_ROWS = 6,  // first field of row 0
  RECON_ROW_FIELDS = 10,
  RECON_FIELD_COUNT = RECON_FIELD_ROWS + RECON_ROWS * RECON_ROW_FIELDS,
  RECON_FIELD_FIRST_HIGH = RECON_FIELD_ROWS + 3,  // the high field of row 0
  RECON_EDIT_SIZE = 24,  // edit buffer of every field (widest field 19)
  RECON_LAST_PAGE_TOP = RECON_CHANNELS - RECON_ROWS + 1,  // 57
};
static_assert(RECON_RECORD_SIZE <= MAINT_FRAME_BYTES_MAX, "a channel record is one frame");

// Columns of a channel row, in field order.
enum Column {
  COL_CHANNEL,
  COL_TRANSMIT,
  COL_RECEIVE,
  COL_HIGH,
  COL_HIGH_POWER,
  COL_LOW_POWER,
  COL_MODULATION,
  COL_SQUELCH_OPEN,
  COL_SQUELCH_CLOSE,
  COL_MARKER,
};

// The five level columns: index COL_HIGH_POWER - COL_HIGH_POWER onward.
enum { RECON_LEVELS = 5 };

struct LevelColumn {
  unsigned maximum;     // largest value accepted
  const char* message;  // shown for a value above it
};

constexpr LevelColumn RECON_LEVEL_COLUMNS[RECON_LEVELS] = {
    {LEVEL_POWER_MAX, "TX high power level is out of range  00-FF"},
    {LEVEL_POWER_MAX, "TX low power level is out of range  00-FF"},
    {LEVEL_MODULATION_MAX, "TX modulation level is out of range  00-1F"},
    {LEVEL_SQUELCH_MAX, "Squelch opening level is out of range  00-FF"},
    {LEVEL_SQUELCH_CLOSE_MAX, "Squelch closing offset is out of range  00-0F"},
};

// One displayed channel row: the values of its fields.
struct ReconRow {
  int16_t channel;     // channel number, 1-64
  double transmit;     // MHz, 0 shows blank
  double receive;      // MHz, 0 shows blank
  uint8_t high;        // bit 0: the high flag
  char level[RECON_LEVELS][3];  // two hex digits each
  char marker[4];      // "***" for a written channel
};

// ---- Screen state ------------------------------------------------------------------
ReconTable recon_table;
ReconRow recon_rows[RECON_ROWS];
char recon_edit[RECON_FIELD_COUNT][RECON_EDIT_SIZE];
char recon_mode_label[13];
char recon_radio_type[20];

int page_top = 1;         // channel number of row 0: 1, 9, ..., 57
int16_t current_mode = 1;  // the mode field's value, 1-8 once accepted
int current_field = 0;    // field the form restarts in
int current_row = 0;      // row of current_field, 0-7
int shown_mode = 0;       // mode the rows show, 0-7
bool cursor_on_row = false;  // the last handler that ran was a row handler
bool sixteen_key = false;
int recon_range = 0;

int mode_handler(Window* window, void* value, char* edit, int key, int index);
int row_handler(Window* window, void* value, char* edit, int key, int index);
int page_handler(char* edit, int key, Form* form, int index);

// What a channel-row column looks like.
struct ColumnLayout {
  uint8_t flags;
  uint8_t column;
  uint8_t width;
  uint8_t limit;
  char type;
  uint8_t attribute;
  uint8_t highlight;
  const char* help_file;
  const char* label;
  FieldHandler handler;
};

constexpr ColumnLayout RECON_COLUMNS[RECON_ROW_FIELDS] = {
    {FIELD_SKIP, 3, 2, 2, 'i', 0x02, 0x08, nullptr, nullptr, nullptr},
    {FIELD_SKIP, 9, 9, 9, 'd', 0x06, 0x08, nullptr, "Enter frequency in MHz", nullptr},
    {FIELD_SKIP, 20, 9, 9, 'd', 0x06, 0x08, nullptr, "Enter frequency in MHz", nullptr},
    {FIELD_TOGGLE, 32, 1, 0, 'c', 0x06, 0x08, "high.hlp", "Y/N", row_handler},
    {FIELD_UPPER, 37, 2, 2, 'c', 0x06, 0x08, "pwr_hi.hlp",
     "Enter TX high power level, press F9 for help", row_handler},
    {FIELD_UPPER, 46, 2, 2, 'c', 0x06, 0x08, "pwr_low.hlp",
     "Enter TX low power level, press F9 for help", row_handler},
    {FIELD_UPPER, 54, 2, 2, 'c', 0x06, 0x08, "tx_mod.hlp",
     "Enter TX modulation level, press F9 for help", row_handler},
    {FIELD_UPPER, 62, 2, 2, 'c', 0x06, 0x08, "sq_op.hlp",
     "Enter squelch opening level, press F9 for help", row_handler},
    {FIELD_UPPER, 70, 2, 2, 'c', 0x06, 0x08, "sq_cl.hlp",
     "Enter squelch closing offset, press F9 for help", row_handler},
    {FIELD_SKIP, 75, 3, 3, 'c', 0x04, 0x08, nullptr, nullptr, nullptr},
};

constexpr const char* RECON_TITLE = "Channel Data Screen";
constexpr const char* RECON_HEADER =
    "Ch    Tx  Freq   Rx  Freq   Hi  Pwr Hgh  Pwr Low   Mod   Sq Opn  Sq Cls";
constexpr const char* RECON_HEADER2 = "Offset";

constexpr std::array<Field, RECON_FIELD_COUNT> recon_make_fields() {
  std::array<Field, RECON_FIELD_COUNT> f{};
  f[RECON_FIELD_TITLE] = maint_label(1, 30, 0x03, RECON_TITLE, 0x08);
  f[RECON_FIELD_MODE_LABEL] = {.flags = FIELD_SKIP, .row = 2, .column = 21, .width = 12,
                               .limit = 12, .type = 'c', .attribute = 0x02, .highlight = 0x08,
                               .value = recon_mode_label,
                               .edit = recon_edit[RECON_FIELD_MODE_LABEL]};
  f[RECON_FIELD_MODE] = {.row = 2, .column = 34, .width = 1, .limit = 1, .type = 'i',
                         .attribute = 0x06, .highlight = 0x08, .value = &current_mode,
                         .help_file = "mode.hlp", .label = "Enter mode number",
                         .edit = recon_edit[RECON_FIELD_MODE], .handler = mode_handler};
  f[RECON_FIELD_RADIO_TYPE] = {.flags = FIELD_SKIP, .row = 2, .column = 43, .width = 19,
                               .limit = 19, .type = 'c', .attribute = 0x03, .highlight = 0x08,
                               .value = recon_radio_type,
                               .edit = recon_edit[RECON_FIELD_RADIO_TYPE]};
  f[RECON_FIELD_HEADER] = maint_label(4, 3, 0x02, RECON_HEADER, 0x08);
  f[RECON_FIELD_HEADER2] = maint_label(5, 68, 0x02, RECON_HEADER2, 0x08);
  for (int r = 0; r < RECON_ROWS; ++r) {
    ReconRow& row = recon_rows[r];
    void* values[RECON_ROW_FIELDS] = {&row.channel,  &row.transmit, &row.receive, &row.high,
                                      row.level[0],  row.level[1],  row.level[2], row.level[3],
                                      row.level[4],  row.marker};
    for (int c = 0; c < RECON_ROW_FIELDS; ++c) {
      const ColumnLayout& s = RECON_COLUMNS[c];
      const int index = RECON_FIELD_ROWS + RECON_ROW_FIELDS * r + c;
      f[index] = {.flags = s.flags, .row = static_cast<uint8_t>(6 + r), .column = s.column,
                  .width = s.width, .limit = s.limit, .type = s.type, .attribute = s.attribute,
                  .highlight = s.highlight, .value = values[c], .help_file = s.help_file,
                  .label = s.label, .edit = recon_edit[index], .handler = s.handler};
    }
  }
  return f;
}

constinit std::array<Field, RECON_FIELD_COUNT> recon_fields = recon_make_fields();

constexpr std::array<Field*, RECON_FIELD_COUNT> recon_make_list() {
  std::array<Field*, RECON_FIELD_COUNT> list{};
  for (int i = 0; i < RECON_FIELD_COUNT; ++i) list[i] = &recon_fields[i];
  return list;
}

constinit std::array<Field*, RECON_FIELD_COUNT> recon_field_list = recon_make_list();

Form recon_form = {.top = 5, .left = 0, .bottom = 20, .right = 79,
                   .field_count = RECON_FIELD_COUNT, .key_labels = MAINT_PROG_KEY_LABELS,
                   .key_actions = MAINT_NO_KEY_ACTIONS, .fields = recon_field_list.data(),
                   .help_file = "recon.hlp", .handler = page_handler};

// ---- Pages ------------------------------------------------------------------------
// The work entry shown on `row` of the page; an empty entry for a place
// outside the table.
ChannelWork* work_entry(int mode, int row) {
  static ChannelWork none;
  const int channel = page_top - 1 + row;
  if (mode < 0 || mode >= RECON_MODES || channel < 0 || channel >= RECON_CHANNELS) {
    none = ChannelWork{};
    return &none;
  }
  return &recon_table[mode][channel];
}

const ChannelWork& work_at(int mode, int row) { return *work_entry(mode, row); }

bool row_has_channel(int mode, int row) { return work_at(mode, row).receive != 0.0; }

void update_markers() {
  for (int r = 0; r < RECON_ROWS; ++r)
    std::strcpy(recon_rows[r].marker, work_at(shown_mode, r).written ? "***" : "");
}

// Fills the rows from the work table: the mode of current_mode at page_top.
void load_page() {
  if (current_mode >= 1 && current_mode <= RECON_MODES) shown_mode = current_mode - 1;
  for (int r = 0; r < RECON_ROWS; ++r) {
    recon_rows[r] = ReconRow{};
    recon_rows[r].channel = static_cast<int16_t>(page_top + r);
  }
  for (int r = 0; r < RECON_ROWS; ++r) {
    const ChannelWork& w = work_at(shown_mode, r);
    if (w.receive == 0.0) break;
    ReconRow& row = recon_rows[r];
    row.transmit = w.transmit;
    row.receive = w.receive;
    row.high = w.high;
    const uint16_t levels[RECON_LEVELS] = {w.high_power, w.low_power, w.modulation,
                                           w.squelch_open, w.squelch_close};
    for (int k = 0; k < RECON_LEVELS; ++k) std::strcpy(row.level[k], hex_byte_text(levels[k]));
  }
}

// Takes a level text back; a text out of the column's range keeps the old value.
void store_level(uint16_t* level, const char* text, int k) {
  const unsigned value = hex_text_value(text);
  if (value <= RECON_LEVEL_COLUMNS[k].maximum) *level = static_cast<uint16_t>(value);
}

// Copies the rows back into the work table of the mode they show.
void store_page() {
  for (int r = 0; r < RECON_ROWS; ++r) {
    ChannelWork& w = *work_entry(shown_mode, r);
    if (w.receive == 0.0) break;
    const ReconRow& row = recon_rows[r];
    if (row.transmit != 0.0) w.transmit = row.transmit;
    w.receive = row.receive;
    w.high = row.high & 1;
    uint16_t* levels[RECON_LEVELS] = {&w.high_power, &w.low_power, &w.modulation,
                                      &w.squelch_open, &w.squelch_close};
    for (int k = 0; k < RECON_LEVELS; ++k) store_level(levels[k], row.level[k], k);
  }
}

void repaint(Form* form) {
  form_blank(form);
  form_load(form);
  form_paint(form);
}

void show_error(const char* text) { message_box(MSG_ATTRIBUTE, text, MSG_WAIT, nullptr); }

// ---- Handlers -----------------------------------------------------------------------
bool is_next_field_key(int key) {
  return key == KC_RIGHT || key == KC_ENTER || key == KC_TAB || key == KC_BACKTAB ||
         key == KC_CTRL_E;
}

// The row the form engine moves the cursor to when `key` leaves the field of
// `column` in `row`, or -1 when it stays in the row or reaches the mode field
// (on a sixteen-key radio the rows wrap through the mode field, not round).
int row_move_target(int column, int row, int key) {
  const int above = row > 0 ? row - 1 : (sixteen_key ? -1 : RECON_ROWS - 1);
  const int below = row < RECON_ROWS - 1 ? row + 1 : (sixteen_key ? -1 : 0);
  if (key == KC_UP) return above;
  if (key == KC_DOWN) return below;
  if (key == KC_LEFT) return column == COL_HIGH ? above : -1;
  if (is_next_field_key(key)) return column == COL_SQUELCH_CLOSE ? below : -1;
  if (key == KC_END) return RECON_ROWS - 1;
  if (key == KC_HOME) return sixteen_key ? -1 : 0;
  return -1;
}

// The row reached from the mode field, or -1 when the cursor stays there.
int mode_move_target(int key) {
  if (key == KC_DOWN || is_next_field_key(key)) return 0;
  if (key == KC_UP || key == KC_LEFT || key == KC_END) return RECON_ROWS - 1;
  return -1;
}

int mode_handler(Window*, void*, char*, int key, int) {
  cursor_on_row = false;
  if (key == KC_F10) {
    // Leaving the screen: whatever was typed, nothing is switched.
    current_mode = static_cast<int16_t>(shown_mode + 1);
    return 1;
  }
  if (current_mode < 1 || current_mode > RECON_MODES) {
    show_error(RECON_MSG_INVALID_MODE);
    return 0;
  }
  if (recon_table[current_mode - 1][0].receive == 0.0) {
    show_error(RECON_MSG_NO_MODE);
    return 0;
  }
  current_field = key == KC_DO ? RECON_FIELD_MODE : RECON_FIELD_FIRST_HIGH;
  store_page();
  load_page();
  update_markers();
  repaint(&recon_form);
  const int target = mode_move_target(key);
  if (target >= 0 && !row_has_channel(shown_mode, target)) {
    show_error(RECON_MSG_NO_CHANNEL);
    return 0;
  }
  return 1;
}

int row_handler(Window*, void*, char* edit, int key, int index) {
  if (index < RECON_FIELD_ROWS || index >= RECON_FIELD_COUNT) return 1;
  const int row = (index - RECON_FIELD_ROWS) / RECON_ROW_FIELDS;
  const int column = (index - RECON_FIELD_ROWS) % RECON_ROW_FIELDS;
  current_field = index;
  current_row = row;
  cursor_on_row = true;
  const int target = row_move_target(column, row, key);
  if (target >= 0 && !row_has_channel(shown_mode, target)) {
    show_error(RECON_MSG_NO_CHANNEL);
    return 0;
  }
  // A row without a channel holds nothing to check (nor to store or write);
  // checking its empty levels would keep the cursor there for good.
  if (!row_has_channel(shown_mode, row)) return 1;
  if (column >= COL_HIGH_POWER && column <= COL_SQUELCH_CLOSE) {
    const LevelColumn& level = RECON_LEVEL_COLUMNS[column - COL_HIGH_POWER];
    if (hex_text_value(edit) > level.maximum) {
      show_error(level.message);
      return 0;
    }
  }
  return 1;
}

int page_handler(char*, int key, Form* form, int) {
  if (key == KC_PGUP) {
    if (page_top == 1) {
      show_error(RECON_MSG_PAGE_UP);
    } else {
      store_page();
      page_top -= RECON_ROWS;
      load_page();
      update_markers();
    }
  } else if (key == KC_PGDN) {
    if (page_top == RECON_LAST_PAGE_TOP || !row_has_channel(shown_mode, RECON_ROWS)) {
      show_error(RECON_MSG_PAGE_DOWN);
    } else {
      store_page();
      page_top += RECON_ROWS;
      load_page();
      update_markers();
    }
  }
  repaint(form);
  return 1;
}

// ---- Radio --------------------------------------------------------------------------
// Reads the whole radio into maint_image. 1 when read (after "G9").
int read_radio() {
  maint_keep_forget();  // a screen starts with no memory of the radio kept
  return maint_session([](CommPort& port) {
    std::memset(maint_image.bytes, 0, sizeof maint_image.bytes);
    // The read takes a while at 9600 baud: its box shows how far it is.
    ProgressBox progress = progress_box(RECON_MSG_READING);
    link_set_progress(port, progress_box_show, &progress);
    const int got = transfer_read(maint_image.bytes, IMAGE_SIZE, LINK_FAMILY_TQ, port).status;
    link_set_progress(port, nullptr, nullptr);
    if (got != IMAGE_SIZE) return 0;
    link_end(port);
    maint_keep_known(maint_image.bytes);
    return 1;
  });
}

// Writes the channel under the cursor (F5). Nothing happens when the cursor
// is in the mode field or on a row without a channel.
void write_current_channel() {
  store_page();
  if (!cursor_on_row || current_row < 0 || current_row >= RECON_ROWS) return;
  const int channel = page_top - 1 + current_row;
  ChannelWork& work = *work_entry(shown_mode, current_row);
  const int offset = reconfigure_record_offset(maint_image, shown_mode, channel);
  if (work.receive == 0.0 || offset < 0) return;

  maint_write_session(MAINT_WRITES_RECONFIGURE, [&](CommPort& port) {
    uint8_t* record = maint_image.bytes + offset;
    reconfigure_encode_record(record, recon_range, work);
    const int sent = maint_send_frame(port, record, RECON_RECORD_SIZE, offset);
    if (sent) work.written = 1;
    return sent;
  });
  load_page();
  update_markers();
}

// Sets the form up for the radio's type: the mode field only on sixteen-key
// radios, and the radio-type text.
void set_radio_type(int type_nibble) {
  sixteen_key = type_nibble == 2 || type_nibble == 4;
  Field& mode = recon_fields[RECON_FIELD_MODE];
  if (sixteen_key) {
    std::strcpy(recon_mode_label, "Mode number:");
    mode.flags = static_cast<uint8_t>(mode.flags & ~FIELD_SKIP);
    mode.value = &current_mode;
  } else {
    recon_mode_label[0] = '\0';
    mode.flags = static_cast<uint8_t>(mode.flags | FIELD_SKIP);
    mode.value = nullptr;
  }
  recon_edit[RECON_FIELD_MODE][0] = '\0';
  // A type nibble that names no radio type shows as the first type.
  const int text = type_nibble >= 2 && type_nibble <= 4 ? type_nibble - 1 : 0;
  std::strcpy(recon_radio_type, MAINT_RADIO_TYPE_TEXTS[text]);
}

// The step of reference index `reference` applied to `mhz`, as a divider.
Divider divider_on_step(double mhz, int reference) {
  return Divider{reference, trunc_low_bits(mhz / FREQ_REFERENCE_STEPS[reference] + 0.5, 17)};
}

// The divider of an oscillator frequency when a record is re-encoded: the
// reference index chosen again on ranges 0-9, kept as read on range 10.
Divider reencoded_divider(int range, double oscillator, int read_reference) {
  if (range == FREQ_RANGE_800 && read_reference >= 0 && read_reference < FREQ_REFERENCE_COUNT)
    return divider_on_step(oscillator, read_reference);
  return divider_of_frequency(range, oscillator);
}

bool inside_band(double mhz, const BandLimits& band) {
  return mhz == 0.0 || (mhz >= band.lower && mhz <= band.upper);
}

}  // namespace

int reconfigure_band_limits(int range, double* lower, double* upper) {
  if (!freq_range_valid(range)) return 0;
  *lower = RECON_BAND_LIMITS[range].lower;
  *upper = RECON_BAND_LIMITS[range].upper;
  return 1;
}

int reconfigure_record_offset(const RadioImage& image, int mode, int channel) {
  if (mode < 0 || mode >= RECON_MODES || channel < 0 || channel >= RECON_CHANNELS) return -1;
  if (channel >= image_mode_channels(image, mode)) return -1;
  return image_record_offset(image, mode, channel);
}

int reconfigure_decode(const RadioImage& image, ReconTable& table) {
  std::memset(&table, 0, sizeof table);
  const int range = image_frequency_range(image.bytes[IMAGE_TYPE_RANGE]);
  if (!freq_range_valid(range)) return 0;
  const BandLimits& band = RECON_BAND_LIMITS[range];
  for (int mode = 0; mode < RECON_MODES; ++mode) {
    const int count = image_mode_channels(image, mode);
    if (count == 0) break;
    if (count > RECON_CHANNELS) return 0;
    for (int channel = 0; channel < count; ++channel) {
      const int offset = reconfigure_record_offset(image, mode, channel);
      if (offset < 0) return 0;
      const uint8_t* record = image.bytes + offset;
      const Divider tx = chrec_tx_divider(record);
      const Divider rx = chrec_rx_divider(record);
      if (tx.reference >= FREQ_REFERENCE_COUNT || rx.reference >= FREQ_REFERENCE_COUNT) return 0;
      ChannelWork& w = table[mode][channel];
      w.transmit = frequency_of_divider(tx.reference, tx.n);
      w.receive = frequency_of_receive_oscillator(range, frequency_of_divider(rx.reference, rx.n));
      if (!inside_band(w.transmit, band) || !inside_band(w.receive, band)) return 0;
      w.high = static_cast<uint8_t>(bits_get(record, CHREC_HI));
      w.high_power = static_cast<uint16_t>(bits_get(record, CHREC_TX_HIGH_POWER));
      w.low_power = static_cast<uint16_t>(bits_get(record, CHREC_TX_LOW_POWER));
      w.modulation = static_cast<uint16_t>(bits_get(record, CHREC_TX_MODULATION));
      w.squelch_open = static_cast<uint16_t>(bits_get(record, CHREC_SQUELCH_OPEN));
      w.squelch_close = static_cast<uint16_t>(bits_get(record, CHREC_SQUELCH_CLOSE));
    }
  }
  return 1;
}

void reconfigure_encode_record(uint8_t* record, int range, const ChannelWork& work) {
  if (work.transmit > 0.0 && work.receive > 0.0) {
    const Divider read = chrec_tx_divider(record);
    chrec_put_tx_divider(record, reencoded_divider(range, work.transmit, read.reference));
  }
  if (work.receive > 0.0) {
    const Divider read = chrec_rx_divider(record);
    chrec_put_rx_divider(record,
                         reencoded_divider(range, receive_oscillator(range, work.receive),
                                           read.reference));
  }
  bits_put(record, CHREC_HI, work.high & 1);
  bits_put(record, CHREC_TX_HIGH_POWER, work.high_power);
  bits_put(record, CHREC_TX_LOW_POWER, work.low_power);
  bits_put(record, CHREC_TX_MODULATION, work.modulation);
  bits_put(record, CHREC_SQUELCH_OPEN, work.squelch_open);
  bits_put(record, CHREC_SQUELCH_CLOSE, work.squelch_close);
  record[CHREC_CHECKSUM] = image_checksum(record, CHREC_CHECKSUM);
}

int reconfigure_screen() {
  std::memset(&recon_table, 0, sizeof recon_table);
  page_top = 1;
  current_mode = 1;
  current_field = 0;
  current_row = 0;
  shown_mode = 0;
  cursor_on_row = false;

  if (!read_radio()) {
    maint_header_menu();
    return 0;
  }
  const uint8_t type_range = maint_image.bytes[IMAGE_TYPE_RANGE];
  const int range = image_frequency_range(type_range);
  if (freq_range_valid(range)) maint_freq_range = static_cast<uint8_t>(range);
  if (!freq_range_valid(range) || !reconfigure_decode(maint_image, recon_table)) {
    std::memset(&recon_table, 0, sizeof recon_table);
    show_error(RECON_MSG_CORRUPTED);
    maint_header_menu();
    return 0;
  }
  recon_range = range;

  load_page();
  update_markers();
  set_radio_type(type_range >> 4);
  maint_header("Reconfigure", "L1-A");

  if (form_open(&recon_form)) {
    key_table_set(KC_ENTRY_F5, KC_DO);
    for (;;) {
      repaint(&recon_form);
      if (form_run(&recon_form, current_field) != KC_DO) break;
      write_current_channel();
    }
    form_close(&recon_form);
    key_table_set(KC_ENTRY_F5, KC_F5);
  }
  maint_header_menu();
  return 1;
}
