#include "platform/cleanup.h"

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int CLEANUP_ENTRIES = 16;

struct CleanupEntry {
  void (*fn)(void*);
  void* arg;
};

CleanupEntry entries[CLEANUP_ENTRIES];
volatile sig_atomic_t running = 0;
volatile sig_atomic_t current_signal = 0;
bool atexit_done = false;
bool signals_done = false;
// Adds and removes from several threads take turns; a signal handler
// never waits for it.
std::mutex list_lock;
std::atomic<int>* interrupt_flag = nullptr;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may set it");

void run_at_exit() { cleanup_run(); }

void on_signal(int sig) {
  // A signal during the clean-up at exit lets that clean-up finish.
  if (running) return;
  if (sig == SIGINT && interrupt_flag != nullptr && interrupt_flag->exchange(1) == 0) return;
  current_signal = sig;
  cleanup_run();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

int cleanup_add(void (*fn)(void*), void* arg) {
  if (fn == nullptr) return 0;
  std::lock_guard<std::mutex> hold(list_lock);
  if (!atexit_done) {
    atexit_done = true;
    atexit(run_at_exit);
  }
  for (int i = 0; i < CLEANUP_ENTRIES; i++) {
    if (entries[i].fn == nullptr) {
      entries[i].arg = arg;
      // A handler that sees fn sees its arg.
      std::atomic_signal_fence(std::memory_order_release);
      entries[i].fn = fn;
      return i + 1;
    }
  }
  return 0;
}

void cleanup_remove(int handle) {
  if (handle < 1 || handle > CLEANUP_ENTRIES) return;
  std::lock_guard<std::mutex> hold(list_lock);
  entries[handle - 1].fn = nullptr;
  entries[handle - 1].arg = nullptr;
}

void cleanup_run(void) {
  if (running) return;
  running = 1;
  for (int i = 0; i < CLEANUP_ENTRIES; i++) {
    void (*fn)(void*) = entries[i].fn;
    if (fn == nullptr) continue;
    entries[i].fn = nullptr;
    fn(entries[i].arg);
  }
  running = 0;
}

int cleanup_signal(void) { return current_signal; }

void cleanup_interrupt_flag(std::atomic<int>* flag) { interrupt_flag = flag; }

void cleanup_signals_install(void) {
  std::lock_guard<std::mutex> hold(list_lock);
  if (signals_done) return;
  signals_done = true;
  struct sigaction action = {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGQUIT);
  // Ctrl-\ reaches the program in cbreak mode too. A signal the program was
  // started with ignored (nohup, a background job) stays ignored.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
}
