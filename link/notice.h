#pragma once
// What the link tells the program: notices (a code, and the words a person
// reads for it from the one table in link/notice.cpp, e.g. "Read failed.
// Check Connection.") and the progress of long transfers. The link draws
// nothing; each port carries the hooks that show them (in a box, a line,
// or not at all), so that several ports can report apart.

#include <atomic>

enum LinkNoticeCode {
  LINK_NOTICE_OPEN_FAILED,   // the device could not be opened (detail: the device and why)
  LINK_NOTICE_CLOSE_FAILED,  // a port that was not open was closed
  LINK_NOTICE_HANDSHAKE,     // the wake-up begins (stand-by)
  LINK_NOTICE_NO_ANSWER,     // the radio did not answer the wake-up
  LINK_NOTICE_READING,       // the whole memory is read (stand-by)
  LINK_NOTICE_PREPARING,     // type and tracking data are read (stand-by)
  LINK_NOTICE_READ_FAILED,   // a character late, missing or not hex; reads that never agreed
  LINK_NOTICE_WRITE_FAILED,  // the device did not take a frame
  LINK_NOTICE_SLOW_ADAPTER,  // the adapter's latency timer delays each reply (stand-by)
  LINK_NOTICE_COUNT
};

// One notice: `wait` is 1 for what must be acknowledged (a failure), 0 for
// a stand-by that the next notice replaces; `text` is line 1, `detail`
// line 2 (nullptr: none).
struct LinkNotice {
  LinkNoticeCode code;
  int wait;
  const char* text;
  const char* detail;
};

// The table's row for `code`: its wait and its words (detail as the table
// has it, nullptr for most).
LinkNotice link_notice_of(LinkNoticeCode code);

typedef void (*LinkNoticeHook)(const LinkNotice& notice, void* context);

// A hook that shows only the words: a message box, a line.
typedef void (*LinkNoticeShow)(int wait, const char* text, const char* detail, void* context);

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

// The same with a hook that takes the words only (the screen's boxes).
void link_show_notices(LinkNoticeShow show, void* context);

// The hooks a port starts with: the notice hook above, no progress, no stop.
LinkHooks link_default_hooks();

// Calls the notice hook of `hooks` with the notice `code`, when there is a
// hook; `detail` (nullptr: the table's) is line 2, `text` (nullptr: the
// table's) line 1, for a notice whose words carry a figure.
void link_notice(const LinkHooks& hooks, LinkNoticeCode code, const char* detail = nullptr,
                 const char* text = nullptr);

// 1 when the stop flag of `hooks` is set.
int link_stopped(const LinkHooks& hooks);
