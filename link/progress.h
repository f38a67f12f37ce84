#pragma once
// Progress reports of long transfers to the hook of link_set_progress.

// Reports `done` of `expected` bytes: every LINK_PROGRESS_STEP bytes and at
// the end (done == expected).
void link_progress_report(int done, int expected);
