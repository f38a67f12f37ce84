// The fleet delivery sheet as a page and as CSV.
#include "sheet/fleet.h"

#include "backup/history_text.h"
#include "sheet/html.h"

namespace {

const char* const HEADS[] = {"Cable",      "Serial before",  "Serial after", "Row",   "KO Star ID",
                             "Radio text", "Frames written", "Outcome",      "Backup"};
constexpr int HEAD_COUNT = sizeof HEADS / sizeof HEADS[0];

std::vector<std::string> cells(const FleetSheetRadio& r) {
  return {r.cable,      r.serial_before, r.serial_after, r.row,   r.ko_star_id,
          r.radio_text, r.frames,        r.outcome,      r.backup};
}

// The outcome of a radio programmed and verified, with how much was
// written or without: "programmed and verified (2 of 192 frames ...)".
bool programmed(const FleetSheetRadio& r) {
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test: "untouched: ..." fails it.
  return r.outcome.rfind("programmed and verified", 0) == 0;
}

}  // namespace

void sheet_fleet_html(std::string& out, const FleetSheet& sheet) {
  std::string subtitle =
      std::to_string(sheet.radios.size()) + " radio" + (sheet.radios.size() == 1 ? "" : "s");
  if (!sheet.printed.empty()) subtitle += " \u2014 printed " + sheet.printed;
  html_begin(out, "Fleet delivery sheet", subtitle, 1);
  html_heading(out, "Plan");
  html_facts(out,
             {{"Plan", sheet.plan}, {"Plan SHA-256", sheet.plan_sha256}, {"Table", sheet.table}});
  int good = 0;
  for (const FleetSheetRadio& r : sheet.radios)
    if (programmed(r)) ++good;
  html_paragraph(out, std::to_string(good) + " of " + std::to_string(sheet.radios.size()) +
                          " programmed and verified.");
  HtmlTable t;
  t.caption = "The radios";
  t.heads.assign(HEADS, HEADS + HEAD_COUNT);
  // Index 4 is the KO Star ID; the unbroken columns below are cable, both serials, row and frames
  // written.
  t.numeric = {4};
  t.nowrap = {0, 1, 2, 3, 6};
  for (size_t i = 0; i < sheet.radios.size(); ++i) {
    t.rows.push_back(cells(sheet.radios[i]));
    // The changed style here picks out the radios that were not programmed and verified. Index i
    // is also the row's index, since one row is pushed per radio.
    if (!programmed(sheet.radios[i]))
      t.changed.push_back(static_cast<int>(i));
  }
  html_heading(out, "Radios");
  html_table(out, t);
  html_signatures(out, {"Delivered by (name, date)", "Received by (name, date)"});
  html_end(out);
}

void sheet_fleet_csv_header(std::string& out) {
  for (int k = 0; k < HEAD_COUNT; ++k) {
    if (k) out += ',';
    out += history_csv_cell(HEADS[k]);
  }
  out += "\r\n";
}

// The plan, its hash, the table and the date stay out of the CSV; they appear on the page.
void sheet_fleet_csv(std::string& out, const FleetSheet& sheet) {
  sheet_fleet_csv_header(out);
  for (const FleetSheetRadio& r : sheet.radios) {
    std::vector<std::string> row = cells(r);
    for (size_t k = 0; k < row.size(); ++k) {
      if (k) out += ',';
      out += history_csv_cell(row[k]);
    }
    out += "\r\n";
  }
}
