// Progress reports of long transfers to the hook of a port.
#include "link/progress.h"

namespace {
constexpr int LINK_PROGRESS_STEP = 64;  // bytes between reports
}  // namespace

void link_progress_report(const LinkHooks& hooks, int done, int expected) {
  if (hooks.progress == nullptr) return;
  // With 100 expected, calls with 64 and 100 pass; the last does although it is no multiple of 64.
  if (done != expected && done % LINK_PROGRESS_STEP != 0) return;
  hooks.progress(done, expected, hooks.progress_context);
}
