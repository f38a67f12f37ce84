#pragma once
// The progress of a long transfer on the free row of its stand-by box: a
// bar of 30 cells and the percentage, for the hook of link_set_progress.
#include <stdint.h>

struct ProgressBox {
  const char* status;  // line 1 of the stand-by box
  int shown_percent;   // percentage last drawn, -1 before the first
  int64_t shown_at;    // when, in hundredths
};

// A box for `status`, nothing drawn yet.
ProgressBox progress_box(const char* status);

// The hook: `context` is a ProgressBox. Redraws the box whenever the
// percentage changes, at most four times a second (and at the end); in line
// mode the same as a line (term_progress).
void progress_box_show(int done, int expected, void* context);
