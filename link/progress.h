#pragma once
// Progress reports of long transfers to the hook of a port.

#include "link/notice.h"

// Reports `done` of `expected` bytes to the progress hook of `hooks`: every
// LINK_PROGRESS_STEP bytes and at the end (done == expected).
void link_progress_report(const LinkHooks& hooks, int done, int expected);
