// Writing from a service screen: waking the radio under the screen's own
// messages, and one "G1" frame, read back to prove it, with what the user is
// told when the device does not take it or the radio does not hold it.
#include <cstring>

#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "maint/keep.h"
#include "maint/maint.h"
#include "maint/session.h"
#include "platform/clock.h"
#include "platform/term.h"
#include "screen/message.h"

namespace {

// How long a real terminal shows that a write has finished.
constexpr int WRITTEN_SHOWN_CS = 150;

}  // namespace

const MaintWriteTexts MAINT_WRITES[MAINT_WRITES_COUNT] = {
    {MAINT_WRITE_RECONFIGURE, "Writing reconfigured data to the radio.",
     "Error - Check Connections.  Recycle power on radio.",
     "Channel levels written to the radio and read back.", true},
    {MAINT_WRITE_CALIBRATION, "Writing calibration data to radio",
     " Error - Check Connections.  Recycle power on radio.",
     "Calibration data written to the radio and read back.", false},
    {MAINT_WRITE_TRACKING, "Writing tracking data to the radio",
     "Error - Check Connections.  Recycle power on radio.",
     "Tracking data written to the radio and read back.", true},
    {MAINT_WRITE_TRACKING, "Writing tracking data to the radio",
     "Check connections.  Recycle power on radio",
     "Tracking data written to the radio and read back.", true},
    {MAINT_WRITE_INITIALIZE, "Writing initial data to the radio",
     "Error - Check Connections. Recycle power on radio.",
     "Initial data written to the radio and read back.", true},
};

int maint_wake_radio(CommPort& port, int what, const char* standby, const char* handshake_error) {
  message_box(MSG_ATTRIBUTE, standby, MSG_STANDBY, nullptr);
  link_set_speed(port);
  if (!link_handshake(port)) {
    message_box(MSG_ATTRIBUTE, handshake_error, MSG_WAIT, nullptr);
    return 0;
  }
  // What the radio holds is kept before the first frame goes.
  if (!maint_keep_before_write(port, static_cast<MaintWrite>(what))) return 0;
  message_box(MSG_ATTRIBUTE, standby, MSG_STANDBY, nullptr);
  return 1;
}

int maint_read_back(CommPort& port, const uint8_t* data, int count, int address) {
  static uint8_t radio[LINK_MEMORY_SIZE];
  uint8_t first[MAINT_FRAME_BYTES_MAX];
  for (int read = 0; read < 2; read++) {
    comm_flush_input(port);
    // A read that fails has shown "Read failed. Check Connection."
    if (link_read_hex_block(address, radio, count, port, LINK_TIMEOUT_CS) != count) return 0;
    if (std::memcmp(radio + address, data, size_t(count)) == 0) return 1;
    // Read once more: a line that garbled a digit reads right the second
    // time; a radio that holds something else reads the same again.
    if (read == 1 && std::memcmp(radio + address, first, size_t(count)) != 0) break;
    std::memcpy(first, radio + address, size_t(count));
  }
  message_box(MSG_ATTRIBUTE, MAINT_TEXT_VERIFY_FAILED, MSG_WAIT, nullptr);
  return 0;
}

int maint_send_frame(CommPort& port, const uint8_t* data, int count, int address) {
  char frame[2 * MAINT_FRAME_BYTES_MAX + 20];
  int length = count <= MAINT_FRAME_BYTES_MAX
                   ? link_format_write(data, frame, sizeof frame, count, address)
                   : 0;
  if (length > 0 && comm_put_string(frame, port) == length) {
    maint_keep_written(data, count, address);
    return maint_read_back(port, data, count, address);
  }
  // A device that no longer takes characters (unplugged, stalled): the radio
  // did not get the frame.
  message_box(MSG_ATTRIBUTE, link_notice_of(LINK_NOTICE_WRITE_FAILED).text, MSG_WAIT, nullptr);
  return 0;
}

void maint_say_written(const char* text, const std::string& count) {
  message_box(MSG_ATTRIBUTE, text, MSG_STANDBY, count.empty() ? nullptr : count.c_str());
  if (term_backend() == TERM_CURSES) clock_sleep(WRITTEN_SHOWN_CS);
}
