// The delivery sheet of a finished fleet run: one line per cable's radio,
// from what each cable knows at the end.
#pragma once

#include <string>

#include "fleet/run.h"
#include "sheet/fleet.h"

// The sheet of `run` (finished) with the plan's and the table's files.
FleetSheet fleet_sheet(FleetRun& run, const std::string& plan, const std::string& table);

// Writes the sheet of `run` to `path`: CSV when the name ends in .csv, else
// a page (HTML). Returns 1, or 0 with why in `message`.
int fleet_sheet_save(FleetRun& run, const std::string& plan, const std::string& table,
                     const std::string& path, std::string* message);
