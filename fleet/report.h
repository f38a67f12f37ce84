// What a person sees of a fleet run: the live table's rows, the events of
// line mode, and the summary at the end with the run's exit status.
#pragma once

#include <string>
#include <vector>

#include "fleet/cable.h"
#include "screen/table.h"

extern const TableColumn FLEET_COLUMNS[];
extern const int FLEET_COLUMN_COUNT;

// The table's row of a cable: port, radio serial, assignment, phase,
// percentage, outcome.
std::vector<std::string> fleet_table_row(const CableView& view);

// The final table as lines (a title line, then one line per cable), left on
// the terminal when the live table goes.
std::vector<std::string> fleet_final_lines(const std::vector<CableView>& views);

// The events between two views of one cable, one line each (no program
// name): its phase begun, the link's failure notices, its serial and row
// once known, its outcome.
std::vector<std::string> fleet_events(const CableView& before, const CableView& now);

// The cable's outcome as one line: "programmed and verified", "untouched:
// why", ...
std::string fleet_outcome_line(const CableView& view);

enum {
  FLEET_EXIT_ALL = 0,      // every radio programmed and verified (a compare: holds its plan)
  FLEET_EXIT_NOT_ALL = 1,  // some radio was refused or failed
};

// The summary lines (counts, with "stopped by Ctrl-C" when `stopped`, then
// every radio not programmed with its reason and every programmed one with
// something to know, then the rows no radio took) and the exit status. A
// compare (`compared`) counts the radios that hold their plan and those a
// write would change; when none was refused or failed and some would
// change, the status is the compare's own.
int fleet_summary(const std::vector<CableView>& views, const std::vector<std::string>& unused_rows,
                  bool stopped, std::vector<std::string>* lines, bool compared = false);

// A compare's changes, one line each under the cable's device:
// "/dev/ttyUSB0: kostar.id: 1204 -> 1205".
std::vector<std::string> fleet_change_lines(const std::vector<CableView>& views);
