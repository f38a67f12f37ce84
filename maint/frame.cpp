// Writing from a service screen: waking the radio under the screen's own
// messages, and one "G1" frame with what the user is told when the device
// does not take it.
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "maint/maint.h"
#include "screen/message.h"

int maint_wake_radio(int port_index, const char* standby, const char* handshake_error) {
  message_box(MSG_ATTRIBUTE, standby, MSG_STANDBY, nullptr);
  link_set_speed(port_index, MAINT_FAMILY);
  if (link_handshake(port_index, MAINT_FAMILY)) return 1;
  message_box(MSG_ATTRIBUTE, handshake_error, MSG_WAIT, nullptr);
  return 0;
}

int maint_send_frame(int port_index, const uint8_t* data, int count, int address) {
  char frame[2 * MAINT_FRAME_BYTES_MAX + 20];
  int length = count <= MAINT_FRAME_BYTES_MAX
                   ? link_format_write(data, frame, sizeof frame, count, address)
                   : 0;
  if (length > 0 && comm_put_string(frame, port_index) == length) return 1;
  // A device that no longer takes characters (unplugged, stalled): the radio
  // did not get the frame.
  message_box(MSG_ATTRIBUTE, "Write failed. Check Connection.", MSG_WAIT, nullptr);
  return 0;
}
