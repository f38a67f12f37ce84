/*
 * Pairs table rows with read radios in two passes. The first goes radio by radio and gathers the
 * rows that fit it: a single fit is noted as its match, while none or several become a refusal
 * text. The second goes row by row: a row noted for more than one radio is taken back from all of
 * them, and a row that fitted no radio is reported as unused. The second pass needs the first
 * complete, since a clash shows only once every radio has been tried.
 */
#include "fleet/match.h"

namespace {

// A key the row leaves empty matches any radio, so a row with only a port fits whatever radio is
// on that device. The port is compared by its resolved device, so a symbolic link still matches.
bool fits(const Assignment& row, const FleetRadioSeen& radio) {
  return (row.radio_serial.empty() || row.radio_serial == radio.serial) &&
         (row.device.empty() || row.device == radio.device);
}

// The radio already holds the serial the row gives: programmed from this
// row before (the table then confirms its own run, or retries a radio left
// partly written). A port the row gives must still be the radio's.
bool fits_by_new_serial(const Assignment& row, const FleetRadioSeen& radio) {
  // Without the empty check, a row that gives no serial would fit a radio whose serial text is
  // empty.
  return !row.serial.empty() && row.serial == radio.serial &&
         (row.device.empty() || row.device == radio.device);
}

// For the unused messages, such as "radio_serial A1 or its new serial B2, port /dev/ttyUSB0".
std::string row_key(const Assignment& row) {
  std::string key;
  if (!row.radio_serial.empty()) key = "radio_serial " + row.radio_serial;
  if (!row.radio_serial.empty() && !row.serial.empty() && row.serial != row.radio_serial)
    key += " or its new serial " + row.serial;
  if (!row.port.empty()) key += (key.empty() ? "port " : ", port ") + row.port;
  return key;
}

std::string lines_of(const std::vector<int>& rows, const AssignmentSet& set) {
  std::string text;
  for (size_t i = 0; i < rows.size(); i++)
    text += (i == 0                 ? ""
             : i + 1 == rows.size() ? " and "
                                    : ", ") +
            std::to_string(set.rows[size_t(rows[i])].line);
  return text;
}

// The radio's device as the user named it.
const std::string& shown(const FleetRadioSeen& radio) {
  return radio.shown.empty() ? radio.device : radio.shown;
}

}  // namespace

void fleet_match(const AssignmentSet& set, const std::vector<FleetRadioSeen>& radios,
                 std::vector<FleetMatch>* matches, std::vector<std::string>* unused) {
  matches->assign(radios.size(), FleetMatch());
  std::vector<std::vector<int>> takers(set.rows.size());  // radios each row fits alone
  // Wider than `takers`: a row that is one of several fitting a radio counts here, so it is not
  // also reported as unused.
  std::vector<bool> fitted(set.rows.size(), false);
  for (size_t r = 0; r < radios.size(); r++) {
    // An unread radio keeps row -1 and an empty refusal.
    if (!radios[r].read) continue;
    std::vector<int> rows, by_new_serial;  // by_new_serial: the rows of `rows` fitting only so
    for (size_t a = 0; a < set.rows.size(); a++)
      if (fits(set.rows[a], radios[r])) {
        rows.push_back(int(a));
      } else if (fits_by_new_serial(set.rows[a], radios[r])) {
        rows.push_back(int(a));
        by_new_serial.push_back(int(a));
      }
    for (int a : rows) fitted[size_t(a)] = true;
    FleetMatch& m = (*matches)[r];
    if (rows.empty()) {
      m.refusal =
          "no assignment row for serial \"" + radios[r].serial + "\" on " + shown(radios[r]);
    } else if (rows.size() > 1) {
      m.refusal = "the rows on lines " + lines_of(rows, set) +
                  (rows.size() == 2 ? " both" : " all") + " fit this radio";
      if (!by_new_serial.empty())
        m.refusal += std::string(" (") + (by_new_serial.size() == 1 ? "line " : "lines ") +
                     lines_of(by_new_serial, set) + " by the new serial " +
                     (by_new_serial.size() == 1 ? "it gives" : "they give") + ")";
    } else {
      m.row = rows[0];
      m.by_new_serial = by_new_serial.empty() ? 0 : 1;
      takers[size_t(rows[0])].push_back(int(r));
    }
  }
  for (size_t a = 0; a < set.rows.size(); a++) {
    const std::vector<int>& radio_list = takers[a];
    // No radio keeps a contested row, not even the first, as nothing here tells which one was
    // meant.
    if (radio_list.size() > 1) {
      std::string devices;
      for (size_t i = 0; i < radio_list.size(); i++)
        devices += (i == 0                       ? ""
                    : i + 1 == radio_list.size() ? " and "
                                                 : ", ") +
                   shown(radios[size_t(radio_list[i])]);
      for (int r : radio_list) {
        (*matches)[size_t(r)].row = -1;
        (*matches)[size_t(r)].by_new_serial = 0;
        (*matches)[size_t(r)].refusal = "the row on line " + std::to_string(set.rows[a].line) +
                                        " fits the radios on " + devices;
      }
    }
    if (fitted[a]) continue;
    // Only a row with a port can be tied to an unread radio; one with just a serial is told that
    // no radio fits it.
    std::string unread;  // the row's cable, when its radio was not read
    for (const FleetRadioSeen& radio : radios)
      if (!radio.read && !set.rows[a].device.empty() && radio.device == set.rows[a].device)
        unread = shown(radio);
    unused->push_back(assignment_where(set.rows[a]) +
                      (unread.empty()
                           ? ": no radio fits it (" + row_key(set.rows[a]) + ")"
                           : ": the radio on its port " + unread + " could not be read"));
  }
}
