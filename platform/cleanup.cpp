#include "platform/cleanup.h"

#include <signal.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <new>

namespace {

// The list is blocks of entries, linked as they are needed and never freed:
// a signal handler walks it while other threads add and remove, so nothing
// it may be reading ever moves or goes.
constexpr int BLOCK_ENTRIES = 16;

struct CleanupEntry {
  std::atomic<void (*)(void*)> fn{nullptr};
  std::atomic<void*> arg{nullptr};
};

struct Block {
  CleanupEntry entries[BLOCK_ENTRIES];
  std::atomic<Block*> next{nullptr};
};
static_assert(std::atomic<void (*)(void*)>::is_always_lock_free, "a signal handler reads it");
static_assert(std::atomic<Block*>::is_always_lock_free, "a signal handler reads it");

Block first_block;
volatile sig_atomic_t running = 0;
volatile sig_atomic_t current_signal = 0;
bool atexit_done = false;
bool signals_done = false;
// Adds and removes from several threads take turns; a signal handler
// never waits for it.
std::mutex list_lock;
std::atomic<int>* interrupt_flag = nullptr;
// Run after every entry: a program's last word follows the restored terminal.
std::atomic<void (*)(void*)> final_fn{nullptr};
std::atomic<void*> final_arg{nullptr};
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

// The entry of `handle` (1 or more), or nullptr.
CleanupEntry* entry_of(int handle) {
  if (handle < 1) return nullptr;
  int index = handle - 1;
  Block* block = &first_block;
  while (block != nullptr && index >= BLOCK_ENTRIES) {
    block = block->next.load(std::memory_order_acquire);
    index -= BLOCK_ENTRIES;
  }
  return block != nullptr ? &block->entries[index] : nullptr;
}

}  // namespace

int cleanup_add(void (*fn)(void*), void* arg) {
  if (fn == nullptr) return 0;
  std::lock_guard<std::mutex> hold(list_lock);
  if (!atexit_done) {
    atexit_done = true;
    atexit(run_at_exit);
  }
  int base = 0;
  for (Block* block = &first_block;; base += BLOCK_ENTRIES) {
    for (int i = 0; i < BLOCK_ENTRIES; i++) {
      CleanupEntry& entry = block->entries[i];
      if (entry.fn.load(std::memory_order_relaxed) == nullptr) {
        // A handler that sees fn sees its arg.
        entry.arg.store(arg, std::memory_order_relaxed);
        entry.fn.store(fn, std::memory_order_release);
        return base + i + 1;
      }
    }
    Block* next = block->next.load(std::memory_order_relaxed);
    if (next == nullptr) {
      next = new (std::nothrow) Block();
      if (next == nullptr) return 0;
      block->next.store(next, std::memory_order_release);
    }
    block = next;
  }
}

void cleanup_remove(int handle) {
  std::lock_guard<std::mutex> hold(list_lock);
  CleanupEntry* entry = entry_of(handle);
  // Only fn goes: a handler that has just seen it still finds its arg.
  if (entry != nullptr) entry->fn.store(nullptr, std::memory_order_release);
}

void cleanup_run(void) {
  if (running) return;
  running = 1;
  for (Block* block = &first_block; block != nullptr;
       block = block->next.load(std::memory_order_acquire)) {
    for (CleanupEntry& entry : block->entries) {
      void (*fn)(void*) = entry.fn.exchange(nullptr, std::memory_order_acquire);
      if (fn == nullptr) continue;
      fn(entry.arg.load(std::memory_order_relaxed));
    }
  }
  if (void (*fn)(void*) = final_fn.exchange(nullptr, std::memory_order_acquire))
    fn(final_arg.load(std::memory_order_relaxed));
  running = 0;
}

void cleanup_final(void (*fn)(void*), void* arg) {
  {
    std::lock_guard<std::mutex> hold(list_lock);
    if (!atexit_done) {
      atexit_done = true;
      atexit(run_at_exit);
    }
  }
  final_arg.store(arg, std::memory_order_relaxed);
  final_fn.store(fn, std::memory_order_release);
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
