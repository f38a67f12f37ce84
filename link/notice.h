#pragma once
// What the link tells the program: notices (the texts a person reads, e.g.
// "Read failed. Check Connection.") and the progress of long transfers.
// The link draws nothing; each port carries the hooks that show them (in a
// box, a line, or not at all), so that several ports can report apart.

#include <atomic>

// A notice: line 1 and line 2 (nullptr: none). `wait` is 1 for what must be
// acknowledged (a failure), 0 for a stand-by that the next notice replaces.
typedef void (*LinkNoticeHook)(int wait, const char* text, const char* detail, void* context);

// Progress of a long transfer: `done` of `expected` bytes.
typedef void (*LinkProgressHook)(int done, int expected, void* context);

struct LinkHooks {
  LinkNoticeHook notice = nullptr;  // nullptr: notices are dropped
  void* notice_context = nullptr;
  LinkProgressHook progress = nullptr;  // nullptr: no progress
  void* progress_context = nullptr;
  // Set (by a signal handler or another thread) to stop at the next safe
  // point: a whole write between two frames, a checked read between two
  // reads. nullptr: never.
  const std::atomic<int>* stop = nullptr;
};

// The notice hook every port starts with when it is opened (nullptr: none).
void link_set_notice(LinkNoticeHook hook, void* context);

// The hooks a port starts with: the notice hook above, no progress, no stop.
LinkHooks link_default_hooks();

// Calls the notice hook of `hooks`, when there is one.
void link_notice(const LinkHooks& hooks, int wait, const char* text, const char* detail);

// 1 when the stop flag of `hooks` is set.
int link_stopped(const LinkHooks& hooks);
