#pragma once
// The sessions of the service screens with the radio: the port opened,
// the work done, "G9" and the port closed; and the screens' writes, each
// with its texts in one table.

#include "settings/port.h"
#include "settings/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "screen/message.h"

// The writes of the service screens.
enum MaintWriteKind {
  MAINT_WRITES_RECONFIGURE,  // one channel's levels
  MAINT_WRITES_CALIBRATION,  // the whole memory
  MAINT_WRITES_TRACKING,     // the tracking data
  MAINT_WRITES_TALKAROUND,   // the talkaround tracking data
  MAINT_WRITES_INITIALIZE,   // the type and range
  MAINT_WRITES_COUNT
};

// What a write shows and how it ends.
struct MaintWriteTexts {
  MaintWrite kept;              // the backup and history record it makes
  const char* standby;          // shown while it wakes the radio and writes
  const char* handshake_error;  // shown when the radio does not answer
  const char* written;          // shown when it is written and read back
  bool end_always;              // "G9" after every session; else the work sends it
};
extern const MaintWriteTexts MAINT_WRITES[MAINT_WRITES_COUNT];

// Opens the port of maint_port() with the link's notices shown as message
// boxes, runs work(port) and closes the port. Returns 0 when the port could
// not be opened (its notice shown), else what work returned.
template <typename Work>
int maint_session(Work work) {
  link_show_notices(message_notice, nullptr);
  CommPort& port = maint_session_port();
  if (!comm_open_device(port, maint_port().device)) return 0;
  const int result = work(port);
  comm_close(port);
  return result;
}

// A write in a session: the radio woken and kept under the texts of `kind`
// (maint_wake_radio), then work(port), which returns 1 when the radio holds
// what it was sent; its outcome recorded (maint_keep_finish), "G9" (by the
// rule of `kind`), the port closed and, when written, the written text (with
// how much a write of the changes sent; MAINT_TEXT_ALREADY_HELD when it sent
// nothing).
// Returns what work returned (0 when it did not run).
template <typename Work>
int maint_write_session(MaintWriteKind kind, Work work) {
  const MaintWriteTexts& texts = MAINT_WRITES[kind];
  const int sent = maint_session([&](CommPort& port) {
    int done = 0;
    if (maint_wake_radio(port, texts.kept, texts.standby, texts.handshake_error)) {
      done = work(port);
      maint_keep_finish(done);
    }
    if (texts.end_always) link_end(port);
    return done;
  });
  if (sent)
    maint_say_written(maint_keep_held() ? MAINT_TEXT_ALREADY_HELD : texts.written,
                      maint_keep_count());
  return sent;
}
