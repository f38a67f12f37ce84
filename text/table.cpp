/*
 * Writes the channels as a CSV table, one row per channel, and reads such a table back. The export
 * walks modes and channels in order and spells some cells so that a spreadsheet leaves them alone.
 * The import finds columns by their header names, checks the numbering row by row and fills a copy
 * of the personality file. Faults are collected with their line and column, and the caller's file
 * is replaced only if there are none.
 */
#include "text/table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "data/check.h"
#include "data/encoding.h"
#include "data/guard_table.h"
#include "text/channel.h"
#include "text/csv.h"
#include "text/layout.h"

namespace {

// The columns after mode and mode_name: channel keys, in the export's order.
constexpr int TABLE_KEYS[] = {CK_CH,  CK_RX, CK_TX, CK_TX_GUARD, CK_RX_GUARD, CK_TNE, CK_HI,
                              CK_KO,  CK_SCN, CK_OS, CK_LIT,     CK_T99,      CK_TQ,  CK_CCT,
                              CK_KEY, CK_TA, CK_RA, CK_NAME};
constexpr int TABLE_KEY_COUNT = sizeof TABLE_KEYS / sizeof TABLE_KEYS[0];
// TABLE_KEYS[i] belongs to column COLUMN_FIRST_KEY + i of TABLE_COLUMNS, so the two lists must
// keep the same order.
constexpr int COLUMN_MODE = 0, COLUMN_MODE_NAME = 1, COLUMN_FIRST_KEY = 2;

// Lets a header such as "Mode Name" match mode_name. The cast is needed because tolower is
// undefined for negative char values.
std::string lower_name(std::string s) {
  for (char& c : s) c = c == ' ' ? '_' : char(std::tolower(uint8_t(c)));
  return s;
}

// Quotes a cell only when it holds a separator, quote or line break. A semicolon counts too, so a
// reader that splits at semicolons still keeps the cell whole.
void append_cell(std::string& out, const std::string& cell) {
  if (cell.find_first_of(",;\"\r\n") == std::string::npos) {
    out += cell;
    return;
  }
  out += '"';
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Takes one to three digits, with no sign or space. The limit keeps the later number conversions
// in range and the 3 - cell.size() paddings from wrapping.
bool is_whole_number(const std::string& s) {
  return !s.empty() && s.size() <= 3 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(uint8_t(c)) != 0; });
}

bool is_digital_code(unsigned code, int transmit, int range) {
  return guard_encodable(GUARD_DIGITAL, code, transmit, range) != 0;
}

// standard_tones is in tenths of a hertz, so 100 is looked up as 1000.
bool is_whole_standard_tone(unsigned hz) {
  for (uint16_t tone : standard_tones)
    if (tone == hz * 10) return true;
  return false;
}

// A guard cell as a spreadsheet may have left it, in the text form's own
// spelling: D023 and a code whose leading zeros were dropped ("23") as
// "023", a whole standard tone whose ".0" was dropped ("100") as "100.0", a
// decimal comma as a point. A number that could be either a code or a
// tone is refused.
int guard_text_of(std::string cell, int transmit, int range, std::string* text,
                  std::string* error) {
  std::replace(cell.begin(), cell.end(), ',', '.');
  if (cell.size() > 1 && (cell[0] == 'D' || cell[0] == 'd')) cell.erase(0, 1);
  // A tone as the export writes it: "67.0 Hz".
  if (cell.size() > 2 && strcasecmp(cell.c_str() + cell.size() - 2, "hz") == 0) {
    // Both "67.0 Hz" and "67.0hz" become 67.0; the loop drops the spaces before the unit.
    cell.resize(cell.size() - 2);
    while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  }
  // A leading zero already marks a code and a point marks a tone, so only plain numbers such as 23
  // or 100 need working out.
  if (is_whole_number(cell) && cell[0] != '0') {
    const unsigned n = unsigned(std::stoul(cell));
    // Digital codes are written in octal digits, so an 8 or 9 rules one out.
    const bool code = cell.find_first_of("89") == std::string::npos && is_digital_code(n, transmit, range);
    const bool tone = is_whole_standard_tone(n);
    if (code && tone) {
      *error = cell + " could be the digital code " + std::string(3 - cell.size(), '0') + cell +
               " or the tone " + cell + ".0 Hz (write D" + std::string(3 - cell.size(), '0') + cell +
               " or " + cell + ".0)";
      return 0;
    }
    // 23 gets one zero and becomes 023. A number that is neither code nor tone passes unchanged,
    // for text_channel_set to judge.
    if (code) cell = std::string(3 - cell.size(), '0') + cell;
    if (tone) cell += ".0";
  }
  *text = cell;
  return 1;
}

struct Reader {
  std::vector<TableFault>* faults;
  // Indexed like TABLE_COLUMNS; the value is the column's position in the table being read.
  int column_of[COLUMN_FIRST_KEY + TABLE_KEY_COUNT];  // -1: not in the table

  void fault(int line, const std::string& column, const std::string& what) {
    faults->push_back(TableFault{line, column, what});
  }
};

}  // namespace

const char* const TABLE_COLUMNS[] = {"mode", "mode_name", "ch",  "rx",  "tx",  "tx_guard", "rx_guard",
                                     "tne",  "hi",        "ko",  "scn", "os",  "lit",      "t99",
                                     "tq",   "cct",       "key", "ta",  "ra",  "name"};
const int TABLE_COLUMN_COUNT = sizeof TABLE_COLUMNS / sizeof TABLE_COLUMNS[0];
// Compares the number of names only; their order has to be kept by hand.
static_assert(sizeof TABLE_COLUMNS / sizeof TABLE_COLUMNS[0] == COLUMN_FIRST_KEY + TABLE_KEY_COUNT,
              "a name for every column");

void text_table_export(const PersonalityFile& pf, std::string& out) {
  out.clear();
  for (int c = 0; c < TABLE_COLUMN_COUNT; c++) {
    if (c) out += ',';
    out += TABLE_COLUMNS[c];
  }
  out += "\r\n";
  const int range = personality_range(pf);
  for (int m = 1; m <= personality_mode_count(pf); m++) {
    char name[PERS_MODE_NAME_SIZE + 1];
    personality_text(pf, pf_mode_name_text(m), name);
    for (int c = 1; c <= personality_channel_count(pf, m); c++) {
      const PersonalityChannel& ch = *personality_channel(pf, m, c);
      out += std::to_string(m);
      out += ',';
      append_cell(out, name);
      for (int k : TABLE_KEYS) {
        out += ',';
        std::string cell = k == CK_CH ? std::to_string(c) : text_channel_cell(ch, range, k);
        const int kind = k == CK_TX_GUARD ? channel_tx_guard_kind(ch)
                         : k == CK_RX_GUARD ? channel_rx_guard_kind(ch)
                                            : -1;
        // With the D a spreadsheet takes the code as text and keeps its leading zeros; the Hz does
        // the same for a tone's ".0". guard_text_of strips both on import.
        if (kind == GUARD_DIGITAL) cell.insert(0, 1, 'D');
        if (kind == GUARD_TONE) cell += " Hz";
        if (k == CK_TX && cell.empty()) cell.push_back('0');  // receive only
        append_cell(out, cell);
      }
      out += "\r\n";
    }
  }
}

// Returns 1 with pf replaced, or 0 with pf untouched and at least one fault. The table supplies
// only the modes and channels; the rest of the result comes from pf as passed in.
int text_table_import(const char* data, size_t size, PersonalityFile& pf,
                      std::vector<TableFault>* faults) {
  faults->clear();
  CsvTable table;
  std::string error;
  if (!csv_read(data, size, &table, &error)) {
    // "line N: what"
    int line = 0;
    std::string what = error;
    if (error.rfind("line ", 0) == 0) {
      line = std::atoi(error.c_str() + 5);
      const size_t colon = error.find(": ");
      if (colon != std::string::npos) what = error.substr(colon + 2);
    }
    faults->push_back(TableFault{line, "", what});
    return 0;
  }
  Reader r{faults, {}};
  // -1 has to be set explicitly, since the zeros from the initializer would point every column at
  // the first cell.
  std::fill(std::begin(r.column_of), std::end(r.column_of), -1);
  std::string known;
  for (int c = 0; c < TABLE_COLUMN_COUNT; c++) known += (c ? ", " : "") + std::string(TABLE_COLUMNS[c]);
  for (size_t i = 0; i < table.header.size(); i++) {
    const std::string name = lower_name(table.header[i]);
    int c = 0;
    while (c < TABLE_COLUMN_COUNT && name != TABLE_COLUMNS[c]) c++;
    if (c == TABLE_COLUMN_COUNT)
      r.fault(1, table.header[i], "no such column (" + known + ")");
    else
      r.column_of[c] = int(i);
  }
  // mode, ch and rx are required. Other columns may be left out, and their values stay as the
  // cleared record has them.
  for (int c : {COLUMN_MODE, COLUMN_FIRST_KEY, COLUMN_FIRST_KEY + 1})
    if (r.column_of[c] < 0) r.fault(1, TABLE_COLUMNS[c], "the column is missing");
  if (table.rows.empty()) r.fault(0, "", "the table holds no channel (a header row, then a row per channel)");
  // Stops before the rows, which can't be read reliably while columns are unknown or missing.
  if (!faults->empty()) return 0;

  PersonalityFile out = pf;
  // Clears the old lists, so channels that the table no longer has don't survive in the result.
  for (ModeBlock& block : out.modes) std::memset(&block, 0, sizeof block);
  const int range = personality_range(out);
  int mode = 0, channel = 0, total = 0;
  std::string mode_name;
  for (const CsvRow& row : table.rows) {
    auto cell = [&](int c) -> std::string {
      return r.column_of[c] < 0 ? std::string() : row.cells[size_t(r.column_of[c])];
    };
    std::string m_text = cell(COLUMN_MODE);
    m_text.erase(0, m_text.find_first_not_of(' '));
    // For a cell of spaces alone the line above has emptied the text; here npos + 1 wraps to 0,
    // which is a valid position.
    m_text.erase(m_text.find_last_not_of(' ') + 1);
    const int m = is_whole_number(m_text) ? std::atoi(m_text.c_str()) : -1;
    // A row may stay in the current mode or open the next one. The test for m < 1 is needed on the
    // first row, where mode is still 0 and a 0 would match it.
    if (m < 1 || (m != mode && m != mode + 1)) {
      r.fault(row.line, "mode",
              (m_text.empty() ? std::string("\"\"") : m_text) + " where mode " +
                  (mode ? std::to_string(mode) + " or " + std::to_string(mode + 1) : std::string("1")) +
                  " was expected (modes 1 to 8, numbered in order, each mode's rows together)");
      // mode and channel keep their values, so later rows are measured against the last accepted
      // one.
      continue;
    }
    if (m != mode) {
      mode = m;
      channel = 0;
      mode_name = cell(COLUMN_MODE_NAME);
      if (mode > PERS_MODES) {
        r.fault(row.line, "mode", std::to_string(mode) + ": the radio holds at most 8 modes");
        continue;
      }
      const PfText field = pf_mode_name_text(mode);
      if (!text_chars_ok(mode_name.data(), int(mode_name.size()), CHARSET_SHOWN))
        r.fault(row.line, "mode_name",
                "\"" + mode_name + "\" holds a character the radio cannot take (" +
                    text_charset_rule(CHARSET_SHOWN) + ")");
      else if (int(mode_name.size()) > field.max)
        r.fault(row.line, "mode_name",
                "\"" + mode_name + "\" is too long (at most " + std::to_string(field.max) + " characters)");
      else
        personality_set_text(out, field, mode_name.c_str());
    } else if (r.column_of[COLUMN_MODE_NAME] >= 0 && cell(COLUMN_MODE_NAME) != mode_name &&
               !cell(COLUMN_MODE_NAME).empty()) {
      r.fault(row.line, "mode_name",
              "\"" + cell(COLUMN_MODE_NAME) + "\" where mode " + std::to_string(mode) + " is \"" +
                  mode_name + "\" (one name per mode; an empty cell takes the mode's)");
    }
    // Further rows of a ninth mode end here, without repeating the fault its first row gave.
    if (mode > PERS_MODES) continue;
    // Counts the row even if its ch cell is wrong, so one bad number doesn't put the following
    // rows out of step.
    channel++;
    const std::string ch_text = cell(COLUMN_FIRST_KEY);
    if (!is_whole_number(ch_text) || std::atoi(ch_text.c_str()) != channel) {
      r.fault(row.line, "ch",
              (ch_text.empty() ? std::string("\"\"") : ch_text) + " where channel " +
                  std::to_string(channel) + " was expected (channels numbered 1, 2, 3 ... in each mode)");
    }
    if (channel > PERS_CHANNELS) {
      r.fault(row.line, "ch", "a mode holds at most 64 channels");
      // Must come before personality_channel, which would be asked for a channel beyond the mode's
      // 64.
      continue;
    }
    // Equality rather than greater-than reports the excess once, at channel 75, and not on each
    // later row.
    if (++total == CHECK_MAX_CHANNELS + 1)
      r.fault(row.line, "", "channel " + std::to_string(total) + " in all; the radio holds at most 74 channels");
    PersonalityChannel& ch = *personality_channel(out, mode, channel);
    // Starts at 1 because entry 0 is ch, which was checked above.
    for (int i = 1; i < TABLE_KEY_COUNT; i++) {
      const int key = TABLE_KEYS[i];
      const int column = COLUMN_FIRST_KEY + i;
      if (r.column_of[column] < 0) continue;
      std::string text = cell(column);
      std::string why;
      // guard_text_of takes its cell by value, so text can be both input and output.
      if ((key == CK_TX_GUARD || key == CK_RX_GUARD) &&
          !guard_text_of(text, key == CK_TX_GUARD, range, &text, &why)) {
        r.fault(row.line, TABLE_COLUMNS[column], why);
        continue;
      }
      // The export writes 0 for a receive-only channel; it is turned back into the empty cell it
      // came from.
      if (key == CK_TX && text == "0") text.clear();
      if (!text_channel_set(ch, range, key, text.c_str(), "", &why))
        r.fault(row.line, TABLE_COLUMNS[column], why);
    }
  }
  // The check of the whole file runs only once every row is accepted, and its message belongs to
  // no line or column.
  if (faults->empty()) {
    char message[CHECK_MESSAGE_SIZE];
    if (!personality_check(out, message, sizeof message)) r.fault(0, "", message);
  }
  if (!faults->empty()) return 0;
  pf = out;
  return 1;
}

// Gives "table:12: rx: what"; a line of 0 or an empty column is left out along with its colon.
std::string text_table_fault_line(const char* table, const TableFault& fault) {
  // Appended piece by piece: "x" + string trips a false -Wrestrict at -O3.
  std::string line = table;
  if (fault.line > 0) line.append(":").append(std::to_string(fault.line));
  line.append(": ");
  if (!fault.column.empty()) line.append(fault.column).append(": ");
  return line.append(fault.what);
}
