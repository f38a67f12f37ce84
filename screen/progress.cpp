// The progress bar of a stand-by box.
#include "screen/progress.h"

#include <stdio.h>

#include "platform/clock.h"
#include "platform/term.h"
#include "screen/message.h"

namespace {

constexpr int PROGRESS_CELLS = 30;
constexpr int PROGRESS_PERIOD_CS = 25;  // at most four redraws a second
constexpr char CELL_DONE = '\xDB';      // full block
constexpr char CELL_TO_DO = '\xB0';     // light shade

}  // namespace

ProgressBox progress_box(const char* status) { return ProgressBox{status, -1, 0}; }

void progress_box_show(int done, int expected, void* context) {
  // Also keeps the divisions below from dividing by zero.
  if (expected <= 0) return;
  ProgressBox& box = *static_cast<ProgressBox*>(context);
  // Rounds down, so 199 of 200 shows 99% and 100% waits for the end.
  const int percent = static_cast<int>(static_cast<long>(done) * 100 / expected);
  const int64_t now = clock_hundredths();
  if (percent == box.shown_percent) return;
  // The first draw and the final one skip the time limit. A skipped percentage is not stored:
  // after 40% drawn at 1000, 41% at 1010 is dropped and 42% at 1025 is drawn.
  if (done != expected && box.shown_percent >= 0 && now - box.shown_at < PROGRESS_PERIOD_CS) return;
  box.shown_percent = percent;
  box.shown_at = now;
  if (term_backend() == TERM_LINE || !term_is_open()) {
    term_progress(box.status, percent);
    return;
  }
  const int cells = static_cast<int>(static_cast<long>(done) * PROGRESS_CELLS / expected);
  // 30 cells, " 100%" and the NUL take 36 of the 38 bytes.
  char bar[PROGRESS_CELLS + 8];
  int n = 0;
  for (int i = 0; i < PROGRESS_CELLS; i++) bar[n++] = i < cells ? CELL_DONE : CELL_TO_DO;
  snprintf(bar + n, sizeof bar - n, " %3d%%", percent);
  // Stand-by mode neither beeps nor waits, so redraws do not hold up the transfer.
  message_box(MSG_ATTRIBUTE, box.status, MSG_STANDBY, bar);
}
