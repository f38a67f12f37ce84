// The delivery sheet of a fleet run: one line per radio (cable, serial
// before and after, row, KO Star ID, radio text, frames written, outcome,
// backup) under the plan's identity, as a page or as CSV. In the CSV every
// cell that a spreadsheet would take for a formula stays text
// (history_csv_cell, as the history's export).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct FleetSheetRadio {
  std::string cable;          // the device as given
  std::string serial_before;  // what the radio held when read ("" when never read)
  std::string serial_after;   // what it holds now, where known
  std::string row;            // "line 3" of the table, "" when none fitted
  std::string ko_star_id;     // written, "" when not
  std::string radio_text;     // the lines written, joined with " / "
  std::string frames;         // "2 of 192", "0", "" when unknown
  std::string outcome;        // "programmed and verified (2 of 192 frames written and read
                              // back)", "untouched: ..."
  std::string backup;         // the backup that restores it
};

struct FleetSheet {
  std::string plan;         // the plan's file
  std::string plan_sha256;  // of its bytes
  std::string table;        // the assignment table's file
  std::string printed;      // the date on the page
  std::vector<FleetSheetRadio> radios;
};

// Appends the page of `sheet` to `out`.
void sheet_fleet_html(std::string& out, const FleetSheet& sheet);

// Appends `sheet` as CSV to `out`: a header row, one row per radio, CRLF
// line ends as spreadsheets write them.
void sheet_fleet_csv(std::string& out, const FleetSheet& sheet);

// The CSV's header row with its line end.
void sheet_fleet_csv_header(std::string& out);

