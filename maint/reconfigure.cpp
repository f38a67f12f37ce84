// The Reconfigure screen ("Channel Data Screen"): reads the whole radio,
// shows the channels of one mode eight at a time with their levels, and on
// F5 writes the channel record under the cursor back in one "G1" frame.
#include "maint/recon_model.h"

#include <array>
#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/image.h"
#include "data/radio_model.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "maint/forms.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "maint/session.h"
#include "screen/form.h"
#include "screen/grid.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/progress.h"

namespace {

// ---- Messages ------------------------------------------------------------------
constexpr const char* RECON_MSG_CORRUPTED = "Radio contains corrupted data.";
constexpr const char* RECON_MSG_READING =
    "Reading radio personality.";  // the transfer's own stand-by line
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
  RECON_ROW_FIELDS = RECON_COLUMNS_PER_ROW,
  RECON_FIELD_COUNT = RECON_FIELD_ROWS + RECON_ROWS * RECON_ROW_FIELDS,
  RECON_FIELD_FIRST_HIGH = RECON_FIELD_ROWS + 3,  // the high field of row 0
  RECON_EDIT_SIZE = 24,                           // edit buffer of every field (widest field 19)
};
static_assert(RECON_RECORD_SIZE <= MAINT_FRAME_BYTES_MAX, "a channel record is one frame");

// One displayed channel row: the values of its fields.
struct ReconRow {
  int16_t channel;              // channel number, 1-64
  double transmit;              // MHz, 0 shows blank
  double receive;               // MHz, 0 shows blank
  uint8_t high;                 // bit 0: the high flag
  char level[RECON_LEVELS][3];  // two hex digits each
  char marker[4];               // "***" for a written channel
};

// ---- Screen state ------------------------------------------------------------------
ReconTable recon_table;
ReconRow recon_rows[RECON_ROWS];
char recon_edit[RECON_FIELD_COUNT][RECON_EDIT_SIZE];
char recon_mode_label[13];
char recon_radio_type[20];

// The page of the mode's 64 channels that the eight rows show (its top is
// channel 1, 9, ..., 57 less one); the form's fields are the rows.
constexpr Grid RECON_GRID = {.row_count = RECON_CHANNELS, .rows_shown = RECON_ROWS};
Grid recon_grid = RECON_GRID;
int16_t current_mode = 1;    // the mode field's value, 1-8 once accepted
int current_field = 0;       // field the form restarts in
int current_row = 0;         // row of current_field, 0-7
int shown_mode = 0;          // mode the rows show, 0-7
bool cursor_on_row = false;  // the last handler that ran was a row handler
bool sixteen_key = false;
int recon_range = 0;

int mode_handler(Window* window, void* value, char* edit, int key, int index);
int row_handler(Window* window, void* value, char* edit, int key, int index);
int page_handler(char* edit, int key, Form* form, int index);

// A level column: two hex digits, typed in upper case.
constexpr Field level_column(uint8_t column, const char* help_file, const char* prompt) {
  return Field{.flags = FIELD_UPPER,
               .column = column,
               .width = 2,
               .limit = 2,
               .type = 'c',
               .attribute = 0x06,
               .highlight = 0x08,
               .help_file = help_file,
               .label = prompt,
               .handler = row_handler};
}

// A frequency column: shown, never edited on this screen.
constexpr Field frequency_column(uint8_t column) {
  return Field{.flags = FIELD_SKIP,
               .column = column,
               .width = 9,
               .limit = 9,
               .type = 'd',
               .attribute = 0x06,
               .highlight = 0x08,
               .label = "Enter frequency in MHz"};
}

// The fields of a channel row, column by column; each row's copy gets its
// screen row, its value and its edit buffer.
constexpr Field RECON_COLUMNS[RECON_ROW_FIELDS] = {
    {.flags = FIELD_SKIP,
     .column = 3,
     .width = 2,
     .limit = 2,
     .type = 'i',
     .attribute = 0x02,
     .highlight = 0x08},
    frequency_column(9),   // transmit
    frequency_column(20),  // receive
    {.flags = FIELD_TOGGLE,
     .column = 32,
     .width = 1,
     .limit = 0,
     .type = 'c',
     .attribute = 0x06,
     .highlight = 0x08,
     .help_file = "high.hlp",
     .label = "Y/N",
     .handler = row_handler},
    level_column(37, "pwr_hi.hlp", "Enter TX high power level, press F9 for help"),
    level_column(46, "pwr_low.hlp", "Enter TX low power level, press F9 for help"),
    level_column(54, "tx_mod.hlp", "Enter TX modulation level, press F9 for help"),
    level_column(62, "sq_op.hlp", "Enter squelch opening level, press F9 for help"),
    level_column(70, "sq_cl.hlp", "Enter squelch closing offset, press F9 for help"),
    {.flags = FIELD_SKIP,
     .column = 75,
     .width = 3,
     .limit = 3,
     .type = 'c',
     .attribute = 0x04,
     .highlight = 0x08},
};

constexpr const char* RECON_TITLE = "Channel Data Screen";
constexpr const char* RECON_HEADER =
    "Ch    Tx  Freq   Rx  Freq   Hi  Pwr Hgh  Pwr Low   Mod   Sq Opn  Sq Cls";
constexpr const char* RECON_HEADER2 = "Offset";

constexpr std::array<Field, RECON_FIELD_COUNT> recon_make_fields() {
  std::array<Field, RECON_FIELD_COUNT> f{};
  f[RECON_FIELD_TITLE] = maint_label(1, 30, 0x03, RECON_TITLE, 0x08);
  f[RECON_FIELD_MODE_LABEL] = {.flags = FIELD_SKIP,
                               .row = 2,
                               .column = 21,
                               .width = 12,
                               .limit = 12,
                               .type = 'c',
                               .attribute = 0x02,
                               .highlight = 0x08,
                               .value = recon_mode_label,
                               .edit = recon_edit[RECON_FIELD_MODE_LABEL]};
  f[RECON_FIELD_MODE] = {.row = 2,
                         .column = 34,
                         .width = 1,
                         .limit = 1,
                         .type = 'i',
                         .attribute = 0x06,
                         .highlight = 0x08,
                         .value = &current_mode,
                         .help_file = "mode.hlp",
                         .label = "Enter mode number",
                         .edit = recon_edit[RECON_FIELD_MODE],
                         .handler = mode_handler};
  f[RECON_FIELD_RADIO_TYPE] = {.flags = FIELD_SKIP,
                               .row = 2,
                               .column = 43,
                               .width = 19,
                               .limit = 19,
                               .type = 'c',
                               .attribute = 0x03,
                               .highlight = 0x08,
                               .value = recon_radio_type,
                               .edit = recon_edit[RECON_FIELD_RADIO_TYPE]};
  f[RECON_FIELD_HEADER] = maint_label(4, 3, 0x02, RECON_HEADER, 0x08);
  f[RECON_FIELD_HEADER2] = maint_label(5, 68, 0x02, RECON_HEADER2, 0x08);
  for (int r = 0; r < RECON_ROWS; ++r) {
    ReconRow& row = recon_rows[r];
    void* values[RECON_ROW_FIELDS] = {&row.channel, &row.transmit, &row.receive, &row.high,
                                      row.level[0], row.level[1],  row.level[2], row.level[3],
                                      row.level[4], row.marker};
    for (int c = 0; c < RECON_ROW_FIELDS; ++c) {
      const int index = RECON_FIELD_ROWS + RECON_ROW_FIELDS * r + c;
      f[index] = RECON_COLUMNS[c];
      f[index].row = static_cast<uint8_t>(6 + r);
      f[index].value = values[c];
      f[index].edit = recon_edit[index];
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

Form recon_form = {.top = 5,
                   .left = 0,
                   .bottom = 20,
                   .right = 79,
                   .field_count = RECON_FIELD_COUNT,
                   .key_labels = MAINT_PROG_KEY_LABELS,
                   .key_actions = MAINT_NO_KEY_ACTIONS,
                   .fields = recon_field_list.data(),
                   .help_file = "recon.hlp",
                   .handler = page_handler};

// ---- Pages ------------------------------------------------------------------------
// The work entry shown on `row` of the page; an empty entry for a place
// outside the table.
ChannelWork* work_entry(int mode, int row) {
  static ChannelWork none;
  const int channel = recon_grid.top + row;
  if (mode < 0 || mode >= RECON_MODES || channel < 0 || channel >= RECON_CHANNELS) {
    none = ChannelWork{};
    return &none;
  }
  return &recon_table[mode][channel];
}

const ChannelWork& work_at(int mode, int row) { return *work_entry(mode, row); }

bool row_has_channel(int mode, int row) { return work_at(mode, row).receive != 0.0; }

// For the grid's page moves: whether channel `channel` (0-63) of the shown
// mode holds a channel.
int channel_present(void*, int channel) {
  return row_has_channel(shown_mode, channel - recon_grid.top);
}

void update_markers() {
  for (int r = 0; r < RECON_ROWS; ++r)
    std::strcpy(recon_rows[r].marker, work_at(shown_mode, r).written ? "***" : "");
}

// Fills the rows from the work table: the mode of current_mode, the grid's page.
void load_page() {
  if (current_mode >= 1 && current_mode <= RECON_MODES) shown_mode = current_mode - 1;
  for (int r = 0; r < RECON_ROWS; ++r) {
    recon_rows[r] = ReconRow{};
    recon_rows[r].channel = static_cast<int16_t>(recon_grid.top + 1 + r);
  }
  for (int r = 0; r < RECON_ROWS; ++r) {
    const ChannelWork& w = work_at(shown_mode, r);
    if (w.receive == 0.0) break;
    ReconRow& row = recon_rows[r];
    row.transmit = w.transmit;
    row.receive = w.receive;
    row.high = w.high;
    for (int k = 0; k < RECON_LEVELS; ++k) std::strcpy(row.level[k], reconfigure_level_text(w, k));
  }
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
    for (int k = 0; k < RECON_LEVELS; ++k) reconfigure_store_level(w, k, row.level[k]);
  }
}

void repaint(Form* form) {
  form_blank(form);
  form_load(form);
  form_paint(form);
}

void show_error(const char* text) { message_box(MSG_ATTRIBUTE, text, MSG_WAIT, nullptr); }

// ---- Handlers -----------------------------------------------------------------------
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
  const int target = reconfigure_mode_move(key);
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
  const int target = reconfigure_row_move(column, row, key, sixteen_key);
  if (target >= 0 && !row_has_channel(shown_mode, target)) {
    show_error(RECON_MSG_NO_CHANNEL);
    return 0;
  }
  // A row without a channel holds nothing to check (nor to store or write);
  // checking its empty levels would keep the cursor there for good.
  if (!row_has_channel(shown_mode, row)) return 1;
  if (column >= RECON_COL_HIGH_POWER && column <= RECON_COL_SQUELCH_CLOSE) {
    if (const char* refusal = reconfigure_level_refusal(column - RECON_COL_HIGH_POWER, edit)) {
      show_error(refusal);
      return 0;
    }
  }
  return 1;
}

int page_handler(char*, int key, Form* form, int) {
  if (key == KC_PGUP || key == KC_PGDN) {
    Grid next = recon_grid;
    const int moved = key == KC_PGUP ? grid_page_up(&next)
                                     : grid_page_down(&next, channel_present, nullptr);
    if (moved) {
      store_page();  // the rows go back into the table of the page they show
      recon_grid = next;
      load_page();
      update_markers();
    } else {
      show_error(key == KC_PGUP ? RECON_MSG_PAGE_UP : RECON_MSG_PAGE_DOWN);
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
    const int got = transfer_read(maint_image.bytes, IMAGE_SIZE, port).status;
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
  const int channel = recon_grid.top + current_row;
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
void set_radio_type(int type) {
  const RadioModel* model = radio_model(type);
  sixteen_key = model && model->keys == 16;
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
  // A type that names no radio model shows as the first model.
  std::strcpy(recon_radio_type, (model ? *model : RADIO_MODELS[0]).menu_text);
}

}  // namespace

int reconfigure_screen() {
  std::memset(&recon_table, 0, sizeof recon_table);
  recon_grid = RECON_GRID;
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
  set_radio_type(image_radio_type(type_range));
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
