/*
 * Times drawing calls of the screen code on the headless terminal. Each benchmark holds a Screen
 * for its whole run, which starts the screen before any window is made and ends it after the
 * benchmark's own window is deleted.
 */
#include <benchmark/benchmark.h>

#include "platform/term_headless.h"
#include "screen/message.h"
#include "screen/window.h"

namespace {

struct Screen {
  Screen() {
    // The terminal is selected before screen_start, so that the screen starts on the headless one.
    term_select(TERM_HEADLESS);
    term_headless_reset();
    screen_start();
  }
  ~Screen() { screen_end(); }
};

void BM_RefreshWholeScreen(benchmark::State& state) {
  Screen screen;
  Window* w = win_new(0, 0, 0, 0);
  for (auto _ : state) benchmark::DoNotOptimize(win_refresh(w));
  win_delete(w);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RefreshWholeScreen);

void BM_StandByMessageBox(benchmark::State& state) {
  Screen screen;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        message_box(0x0E, "Writing personality to radio", MSG_STANDBY, nullptr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StandByMessageBox);

void BM_HeaderAndKeyBar(benchmark::State& state) {
  Screen screen;
  // A null entry is a key slot without a label.
  const char* labels[SCREEN_KEY_SLOTS] = {" Back ", " Help ", nullptr, nullptr,  " Prog ",
                                          nullptr,  nullptr,  nullptr, " Yes  ", " No   "};
  for (auto _ : state) {
    screen_header(header_window, "ZAN Service", "ZAN TQ RADIO PROGRAMMING (3.0)", "Reconfigure",
                  "L1-A");
    key_bar_draw(key_bar_window, labels);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeaderAndKeyBar);

void BM_AddText(benchmark::State& state) {
  Screen screen;
  Window* w = win_new(16, 78, 5, 1);
  for (auto _ : state) {
    // Back to the origin each time, so each pass writes at the same place.
    win_move(w, 0, 0);
    benchmark::DoNotOptimize(win_add_text(w, "Channel 12  TX 451.1250  RX 456.1250\tguard 100.0"));
  }
  win_delete(w);
  // The text is 48 characters long, the tab counted as one; change both together.
  state.SetBytesProcessed(state.iterations() * 48);
}
BENCHMARK(BM_AddText);

}  // namespace
