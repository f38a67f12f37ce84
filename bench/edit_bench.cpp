// The channel editor on a full radio (74 channels in 8 modes) on the
// headless screen: one keystroke to the redrawn screen (a cursor move that
// scrolls, a page, a flag flipped, which is a change with its undo step),
// and opening and saving such a file in either form.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/full.h"
#include "edit/screen.h"
#include "platform/store.h"
#include "platform/term_headless.h"
#include "screen/message.h"
#include "text/text.h"

namespace {

constexpr int K_UP = TERM_SCAN + 0x48, K_DOWN = TERM_SCAN + 0x50, K_LEFT = TERM_SCAN + 0x4B,
              K_RIGHT = TERM_SCAN + 0x4D, K_PGUP = TERM_SCAN + 0x49, K_PGDN = TERM_SCAN + 0x51;

struct Editor {
  EditScreen s;
  Editor() {
    term_select(TERM_HEADLESS);
    term_headless_reset();
    screen_start();
    edit_screen_open();
    PersonalityFile pf;
    full_personality(pf);
    edit_open(&s.doc, pf);
    s.file = EditFile{"/tmp/bench.txt", 1};
    edit_screen_init(&s);
    edit_screen_draw(&s);
  }
  ~Editor() {
    edit_screen_close();
    screen_end();
  }
};

// Keys in turn, each followed by the redraw the program makes after it.
Editor& editor() {
  static Editor* one = new Editor;  // one screen for the whole run
  return *one;
}

void keys_to_screen(benchmark::State& state, const std::vector<int>& keys) {
  EditScreen& s = editor().s;
  size_t i = 0;
  for (auto _ : state) {
    edit_screen_key(&s, keys[i++ % keys.size()]);
    edit_screen_draw(&s);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyMoveAndScroll(benchmark::State& state) {
  // Right across every column and back: the columns scroll at 80.
  std::vector<int> keys(17, K_RIGHT);
  keys.insert(keys.end(), 17, K_LEFT);
  keys.insert(keys.end(), {K_DOWN, K_DOWN, K_UP});
  keys_to_screen(state, keys);
}
BENCHMARK(BM_KeyMoveAndScroll);

void BM_KeyPage(benchmark::State& state) { keys_to_screen(state, {K_PGDN, K_PGUP}); }
BENCHMARK(BM_KeyPage);

void BM_KeyFlipFlag(benchmark::State& state) {
  // Onto tne, then Space: a change of the file and an undo step each time.
  grid_go(&editor().s.grid, 0, 7);
  keys_to_screen(state, {' '});
}
BENCHMARK(BM_KeyFlipFlag)->Iterations(5000);

void BM_OpenAndSave(benchmark::State& state) {
  const bool text = state.range(0) != 0;
  PersonalityFile pf;
  full_personality(pf);
  // TQ_BENCH_DIR chooses the disk (the save waits for its flush).
  const char* root = std::getenv("TQ_BENCH_DIR");
  std::string pattern = std::string(root && *root ? root : "/tmp") + "/tq_edit_bench.XXXXXX";
  char* dir = mkdtemp(pattern.data());
  if (!dir) return state.SkipWithError("no temporary folder");
  const std::string path = std::string(dir) + (text ? "/radio.txt" : "/radio.tqp");
  std::string bytes;
  if (text) text_export(pf, bytes);
  else bytes.assign(reinterpret_cast<const char*>(&pf), sizeof pf);
  store_file(path.c_str(), bytes.data(), bytes.size());
  static EditScreen s;
  for (auto _ : state) {
    PersonalityFile loaded;
    PersonalitySource source;
    if (!personality_source_load(path.c_str(), loaded, source))
      return state.SkipWithError("does not load");
    edit_open(&s.doc, loaded);
    s.file = EditFile{path, source.is_text};
    std::string error;
    if (!edit_save(&s, &error)) return state.SkipWithError(error.c_str());
  }
  unlink(path.c_str());
  rmdir(dir);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenAndSave)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
