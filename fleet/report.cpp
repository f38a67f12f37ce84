/*
 * Turns cable views into the texts a person reads: table cells, event lines, the closing summary
 * with its exit status, and a final table. Table rows, events and summary all take their outcome
 * wording from fleet_outcome_line, so they agree. Nothing here keeps state or takes a lock. That
 * matters for fleet_events, which the cables call while holding the run's lock: locking it again
 * there would hang the run.
 */
#include "fleet/report.h"

#include <algorithm>

#include "radio/outcome.h"

// On a narrow terminal the row goes first, then the serial, the percentage
// and the phase; the port and the outcome always show.
const TableColumn FLEET_COLUMNS[] = {
    {"Port", 22, 1, 0}, {"Radio serial", 13, 0, 3}, {"Row", 9, 0, 4}, {"Phase", 10, 0, 1},
    {"%", 5, 0, 2},     {"Outcome", 12, 0, 0},
};
// fleet_table_row must return this many cells, in the order of the columns, because
// fleet_final_lines indexes each row by column without checking its size.
const int FLEET_COLUMN_COUNT = int(sizeof FLEET_COLUMNS / sizeof FLEET_COLUMNS[0]);

namespace {

bool failed(CableOutcome outcome) {
  return outcome == CABLE_FAILED || outcome == CABLE_PARTLY || outcome == CABLE_UNPROVED;
}

std::string who(const CableView& v) {
  return v.device + (!v.serial.empty() ? " (serial \"" + v.serial + "\")" : "");
}

}  // namespace

// The default covers failed, partly written and unproved alike; their reason tells them apart. The
// two compare outcomes show the reason with no prefix.
std::string fleet_outcome_line(const CableView& view) {
  switch (view.outcome) {
    case CABLE_PENDING: return "";
    case CABLE_PROGRAMMED: return "programmed and verified" + view.written;
    case CABLE_REFUSED: return "refused: " + view.reason;
    case CABLE_HOLDS:
    case CABLE_WOULD_CHANGE: return view.reason;
    default: return "failed: " + view.reason;
  }
}

std::vector<std::string> fleet_table_row(const CableView& v) {
  // A radio that is read and waits for the others holds 100 percent in its view, but its cell
  // stays blank.
  const bool busy = v.phase != CABLE_WAITING && v.phase != CABLE_DONE && v.phase != CABLE_READ;
  return {v.device,
          v.serial,
          v.assignment,
          CABLE_PHASE_TEXTS[v.phase],
          busy ? std::to_string(v.percent) + "%" : "",
          fleet_outcome_line(v)};
}

// Compares the view before and after one change. A new percentage alone gives no event, so
// progress calls add no lines, and the done phase is left to the outcome's line.
std::vector<std::string> fleet_events(const CableView& before, const CableView& now) {
  std::vector<std::string> events;
  if (now.phase != before.phase && now.phase != CABLE_DONE)
    events.push_back(now.device + ": " + CABLE_PHASE_TEXTS[now.phase] +
                     (now.phase == CABLE_READ ? " (serial \"" + now.serial + "\")" : ""));
  // The count is compared, not the text, so the same notice given twice makes two events.
  if (now.notices != before.notices) events.push_back(now.device + ": " + now.notice);
  if (now.assignment != before.assignment)
    events.push_back(now.device + ": the row on " + now.assignment +
                     (now.by_new_serial ? " (matched by its new serial)" : ""));
  if (now.outcome != before.outcome) events.push_back(now.device + ": " + fleet_outcome_line(now));
  return events;
}

int fleet_summary(const std::vector<CableView>& views, const std::vector<std::string>& unused_rows,
                  bool stopped, std::vector<std::string>* lines, bool compared) {
  int programmed = 0, refused = 0, failures = 0, holds = 0, would_change = 0;
  for (const CableView& v : views) {
    programmed += v.outcome == CABLE_PROGRAMMED;
    refused += v.outcome == CABLE_REFUSED;
    // A cable still pending counts as failed, so each view falls under exactly one of the five
    // counts.
    failures += failed(v.outcome) || v.outcome == CABLE_PENDING;
    holds += v.outcome == CABLE_HOLDS;
    would_change += v.outcome == CABLE_WOULD_CHANGE;
  }
  const std::string done =
      compared ? std::to_string(holds) + (holds == 1 ? " holds its plan, " : " hold their plans, ") +
                     std::to_string(would_change) + " would change, "
               : std::to_string(programmed) + " programmed and verified, ";
  lines->push_back(std::to_string(views.size()) + (views.size() == 1 ? " radio: " : " radios: ") +
                   done + std::to_string(refused) + " refused, " + std::to_string(failures) +
                   " failed" + (stopped ? " (stopped by Ctrl-C)" : ""));
  // A programmed radio gets its own line only when there is something more to know, such as a
  // history row that could not be written.
  for (const CableView& v : views)
    if (v.outcome != CABLE_PROGRAMMED)
      lines->push_back(who(v) + ": " + fleet_outcome_line(v));
    else if (!v.reason.empty())
      lines->push_back(who(v) + ": " + fleet_outcome_line(v) + "; " + v.reason);
  for (const std::string& row : unused_rows) lines->push_back("not used: " + row);
  if (!compared) return programmed == int(views.size()) ? FLEET_EXIT_ALL : FLEET_EXIT_NOT_ALL;
  // A radio neither holding its plan nor due to change outranks the would-change status: of 3
  // radios, 2 holding and 1 refused give 2 against 3, so not all.
  if (holds + would_change != int(views.size())) return FLEET_EXIT_NOT_ALL;
  return would_change > 0 ? radio_outcome_row(RADIO_WOULD_CHANGE).status : FLEET_EXIT_ALL;
}

std::vector<std::string> fleet_change_lines(const std::vector<CableView>& views) {
  std::vector<std::string> lines;
  for (const CableView& v : views)
    for (const std::string& change : v.changes) lines.push_back(v.device + ": " + change);
  return lines;
}

std::vector<std::string> fleet_final_lines(const std::vector<CableView>& views) {
  // The live table's columns, each as wide as what it holds now: the lines
  // stay on the terminal and nothing of them is cut.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> titles;
  for (int c = 0; c < FLEET_COLUMN_COUNT; ++c) titles.push_back(FLEET_COLUMNS[c].title);
  rows.push_back(titles);
  for (const CableView& view : views) rows.push_back(fleet_table_row(view));
  // The titles are measured as a row too, so a column is never narrower than its title and the
  // padding below cannot go under zero.
  std::vector<size_t> width(FLEET_COLUMN_COUNT, 0);
  for (const auto& row : rows)
    for (int c = 0; c < FLEET_COLUMN_COUNT; ++c) width[c] = std::max(width[c], row[c].size());
  std::vector<std::string> lines;
  for (const auto& row : rows) {
    std::string line;
    for (int c = 0; c < FLEET_COLUMN_COUNT; ++c) {
      line += row[c];
      // Two blanks part the columns: "Port" in a column 12 wide gets 12 + 2 - 4 = 10 blanks.
      if (c + 1 < FLEET_COLUMN_COUNT) line.append(width[c] + 2 - row[c].size(), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
