// The job sheet of one history row: what was done to which radio, by whom,
// when and where, from what, what changed, how it ended and the backup that
// puts the radio back.
#pragma once

#include <string>

#include "backup/history.h"

// Appends the page of `row` to `out`; `printed` is the date on the page.
void sheet_job(std::string& out, const HistoryRow& row, const std::string& printed);
