/*
 * Turns a CSV table with one row per radio into separate versions of one plan. assignments_load
 * hands the bytes to assignments_read, which resolves the header to columns and then keeps each
 * row's non-empty cells as pairs of column index and text. Those indexes point into the set's
 * columns, so a row is only usable with the set it was read into. assignment_apply writes a row's
 * cells over a copy of the plan, while assignments_check and assignments_readback do the same on
 * scratch copies to gather faults and notes. Errors are appended, and reading and checking succeed
 * when the call added none.
 */
#include "fleet/assign.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "compare/readback.h"
#include "data/image.h"
#include "platform/ports.h"
#include "platform/store.h"
#include "text/csv.h"
#include "writer/build.h"

// The left names are compared with a lowered header, so they must be lower case. The right names
// must be ones text_value_find accepts, or the column is refused as unknown.
const AssignAlias ASSIGN_ALIASES[] = {
    {"serial", "radio.serial"},       {"ko_star_id", "kostar.id"},
    {"radio_text_1", "radio.text.1"}, {"radio_text_2", "radio.text.2"},
    {"radio_text_3", "radio.text.3"}, {"radio_text_4", "radio.text.4"},
    {"radio_text_5", "radio.text.5"}, {"radio_text_6", "radio.text.6"},
    {"radio_text_7", "radio.text.7"},
};
const int ASSIGN_ALIAS_COUNT = int(sizeof ASSIGN_ALIASES / sizeof ASSIGN_ALIASES[0]);

namespace {

constexpr const char* COLUMN_RADIO_SERIAL = "radio_serial";
constexpr const char* COLUMN_PORT = "port";

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Returns 0 for a header that names nothing. A header "KO_Star_ID" is lowered, matched to the
// alias and looked up as kostar.id, while column->name keeps the table's own spelling for
// messages.
int column_of(const std::string& header, AssignColumn* column) {
  const std::string name = lower(header);
  column->name = header;
  if (name == COLUMN_RADIO_SERIAL) return column->kind = ASSIGN_RADIO_SERIAL, 1;
  if (name == COLUMN_PORT) return column->kind = ASSIGN_PORT, 1;
  column->kind = ASSIGN_VALUE;
  std::string value = name;
  for (int i = 0; i < ASSIGN_ALIAS_COUNT; i++)
    if (name == ASSIGN_ALIASES[i].column) value = ASSIGN_ALIASES[i].value;
  return text_value_find(value.c_str(), &column->value);
}

std::string known_columns() {
  std::string known = std::string(COLUMN_RADIO_SERIAL) + ", " + COLUMN_PORT;
  for (int i = 0; i < ASSIGN_ALIAS_COUNT; i++)
    known += std::string(", ") + ASSIGN_ALIASES[i].column;
  return known +
         ", or a key of the text form as section.key (kostar.start_delay_ms, dtmf.phones.1)";
}

// The device a port leads to: the end of its symbolic links (a USB
// position the device in that socket), or the name as written when it
// leads nowhere (yet).
std::string device_of(const std::string& port) {
  char cable[PATH_MAX];
  ports_resolve("", port.c_str(), cable, sizeof cable);
  char real[PATH_MAX];
  // realpath fails on a path that does not exist, and the port as written then stands for the
  // device. Otherwise two links to one device give the same string, which lets assignments_check
  // catch a port given twice under different names.
  return realpath(cable, real) != nullptr ? std::string(real) : port;
}

// Empty cells never enter row.values, so a blank cell counts as not given. A negative column,
// meaning the table has none, matches nothing.
bool gives(const Assignment& row, int column) {
  for (const auto& value : row.values)
    if (value.first == column) return true;
  return false;
}

}  // namespace

std::string assignment_where(const Assignment& row) { return "line " + std::to_string(row.line); }

int assignments_read(const char* data, size_t size, AssignmentSet* set,
                     std::vector<std::string>* errors) {
  *set = AssignmentSet();
  // The caller's list may already hold errors, so success is judged by growth and not by
  // emptiness.
  const size_t before = errors->size();
  CsvTable table;
  std::string error;
  if (!csv_read(data, size, &table, &error)) {
    errors->push_back(error);
    return 0;
  }
  bool keyed = false;
  for (const std::string& header : table.header) {
    AssignColumn column;
    if (!column_of(header, &column)) {
      errors->push_back("line 1: unknown column " + header + " (columns: " + known_columns() + ")");
      continue;
    }
    keyed = keyed || column.kind != ASSIGN_VALUE;
    if (column.kind == ASSIGN_VALUE) {
      // Compared by resolved name, so ko_star_id beside kostar.id is caught as the same value set
      // twice.
      const std::string name = text_value_name(column.value);
      for (const AssignColumn& other : set->columns)
        if (other.kind == ASSIGN_VALUE && text_value_name(other.value) == name)
          errors->push_back("line 1: columns " + other.name + " and " + header + " both set " +
                            name);
      // The size before the push_back below is the index this column is about to take.
      if (name == "kostar.id") set->ko_star_column = int(set->columns.size());
      if (name == "radio.serial") set->serial_column = int(set->columns.size());
    }
    set->columns.push_back(column);
  }
  if (!keyed)
    errors->push_back(
        "line 1: no radio_serial or port column: nothing says which row is which radio");
  // A refused header was not added to set->columns, so cell positions would no longer match column
  // indexes. The rows may only be read once every header has been accepted.
  if (errors->size() != before) return 0;
  for (const CsvRow& cells : table.rows) {
    Assignment row;
    row.line = cells.line;
    for (size_t c = 0; c < cells.cells.size(); c++) {
      const std::string& cell = cells.cells[c];
      switch (set->columns[c].kind) {
        case ASSIGN_RADIO_SERIAL: row.radio_serial = cell; break;
        case ASSIGN_PORT: row.port = cell; break;
        case ASSIGN_VALUE:
          // A blank cell leaves the plan's value in place; it does not clear it.
          if (!cell.empty()) row.values.emplace_back(int(c), cell);
          break;
      }
    }
    // row.serial is a trimmed copy: "AB12  " becomes "AB12" here, while row.values keeps the cell
    // as typed.
    if (set->serial_column >= 0 && size_t(set->serial_column) < cells.cells.size()) {
      // Blanks at the end are not read back from the radio, nor typed.
      row.serial = cells.cells[size_t(set->serial_column)];
      while (!row.serial.empty() && row.serial.back() == ' ') row.serial.pop_back();
    }
    if (row.radio_serial.empty() && row.port.empty())
      errors->push_back(assignment_where(row) +
                        ": no radio_serial and no port: the row names no radio");
    if (!row.port.empty()) row.device = device_of(row.port);
    set->rows.push_back(row);
  }
  return errors->size() == before ? 1 : 0;
}

// When the file cannot be read, the set is left as it was; once reading starts, assignments_read
// resets it.
int assignments_load(const char* path, AssignmentSet* set, std::vector<std::string>* errors) {
  std::string data;
  if (!store_read_file(path, CSV_MAX_SIZE, data)) {
    errors->push_back(std::string("cannot read ") + path + ": " +
                      (errno == EINVAL ? "not a regular file" : std::strerror(errno)));
    return 0;
  }
  return assignments_read(data.data(), data.size(), set, errors);
}

// Stops at the first cell that is refused, leaving in `out` the plan with the earlier cells
// already applied, so `out` is only usable after a return of 1. A null radio_serial keeps the
// plan's serial; otherwise it must point to IMAGE_SERIAL_NUMBER_SIZE bytes.
int assignment_apply(const PersonalityFile& plan, const AssignmentSet& set, const Assignment& row,
                     const uint8_t* radio_serial, PersonalityFile* out, std::string* error) {
  *out = plan;
  if (radio_serial != nullptr) {
    // The radio keeps what it holds, byte for byte, unless the row says.
    uint8_t* field = personality_bytes(*out) + PF_SERIAL_TEXT.offset;
    // Clears the whole field first, so that nothing of the plan's serial remains beyond the bytes
    // copied.
    std::memset(field, 0, PF_SERIAL_TEXT.size);
    std::memcpy(field, radio_serial, IMAGE_SERIAL_NUMBER_SIZE);
  }
  // Runs after the radio's serial is copied in, so that a radio.serial cell in the row wins over
  // it.
  for (const auto& [column, cell] : row.values) {
    std::string why;
    if (!text_value_set(*out, set.columns[size_t(column)].value, cell.c_str(), &why)) {
      *error = assignment_where(row) + ": " + set.columns[size_t(column)].name + ": " + why;
      return 0;
    }
  }
  return 1;
}

int assignments_check(const PersonalityFile& plan, const AssignmentSet& set,
                      std::vector<std::string>* errors) {
  const size_t before = errors->size();
  std::map<std::string, int> serials, devices;
  std::map<unsigned, int> ids;
  for (const Assignment& row : set.rows) {
    // Every value of the row, each fault on its own line, so that one run
    // shows them all.
    PersonalityFile made = plan;
    bool values_ok = true;
    for (const auto& [column, cell] : row.values) {
      std::string why;
      if (text_value_set(made, set.columns[size_t(column)].value, cell.c_str(), &why)) continue;
      errors->push_back(assignment_where(row) + ": " + set.columns[size_t(column)].name + ": " +
                        why);
      values_ok = false;
    }
    // A row with a refused value takes no part in the build or the duplicate checks, so its
    // serial, port and ID are not recorded for later rows to clash with.
    if (!values_ok) continue;
    RadioImage image;
    std::memset(&image, 0, sizeof image);
    BuildContext ctx;
    // The image is thrown away; building it shows whether the values also work together, which
    // setting them one by one does not.
    if (!build_image(made, image, 0, ctx)) {
      errors->push_back(assignment_where(row) +
                        ": the plan with this row cannot be built: " + ctx.message);
      continue;
    }
    const std::string where = assignment_where(row);
    if (!row.radio_serial.empty() && !serials.emplace(row.radio_serial, row.line).second)
      errors->push_back(where + ": radio_serial " + row.radio_serial + " is given on line " +
                        std::to_string(serials[row.radio_serial]) + " too");
    // Keyed by the resolved device, while the message shows the port as the row wrote it.
    if (!row.device.empty() && !devices.emplace(row.device, row.line).second)
      errors->push_back(where + ": port " + row.port + " is given on line " +
                        std::to_string(devices[row.device]) + " too");
    // The plan's ID on rows that give none is no clash where KO Star is
    // off: no radio sends it. An ID a row gives is its own, used or not.
    const bool given = gives(row, set.ko_star_column);
    // Read from the row's own copy, since a cell may switch KO Star on or off for that radio.
    const bool sent = personality_bits(made, PF_KOSTAR_ENABLED) != 0;
    if (set.ko_star_column >= 0 && (given || sent)) {
      const unsigned id = personality_word(made, PF_KOSTAR_ID);
      if (!ids.emplace(id, row.line).second)
        errors->push_back(where + ": ko_star_id " + std::to_string(id) +
                          (given ? "" : " (the plan's)") +
                          " is given on line " + std::to_string(ids[id]) + " too");
    }
  }
  return errors->size() == before ? 1 : 0;
}

// Reports only what a row adds: notes the plan already raises by itself are left out, so they are
// not repeated for every radio.
std::vector<AssignmentNote> assignments_readback(const PersonalityFile& plan,
                                                 const AssignmentSet& set, int pst_set) {
  std::vector<ReadbackNote> of_plan;
  readback_check(plan, pst_set, of_plan);
  std::set<std::string> known;
  // Name and text together form the key, so a different note on the same value still counts as
  // new.
  for (const ReadbackNote& note : of_plan) known.insert(note.name + "\t" + note.text);
  std::vector<AssignmentNote> out;
  for (const Assignment& row : set.rows) {
    PersonalityFile made = plan;
    bool ok = true;
    for (const auto& [column, cell] : row.values)
      ok = ok && text_value_set(made, set.columns[size_t(column)].value, cell.c_str(), nullptr);
    // Rows with a refused value are passed over silently here; assignments_check is what reports
    // them.
    if (!ok) continue;
    std::vector<ReadbackNote> notes;
    if (!readback_check(made, pst_set, notes)) continue;
    for (const ReadbackNote& note : notes) {
      if (known.count(note.name + "\t" + note.text)) continue;
      // The cell that set it, by the table's own column name where one did.
      std::string column_name = note.name;
      // A note may fall on a value that no cell of the row set; the value's own name then stays.
      for (const auto& [column, cell] : row.values)
        if (text_value_name(set.columns[size_t(column)].value) == note.name)
          column_name = set.columns[size_t(column)].name;
      out.push_back({assignment_where(row) + ": " + column_name + ": " + note.text, note.file_only});
    }
  }
  return out;
}
