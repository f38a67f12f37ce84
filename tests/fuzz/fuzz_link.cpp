// Whatever a radio sends back, the link's read primitives store only inside
// the memory buffer and either decode it or fail cleanly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "tests/support/com_port.h"

namespace {

// Puts the reply bytes into COM1's receive ring as if they had arrived; the
// port has no device, so nothing more comes and every wait ends at once.
void arrive(const uint8_t* data, size_t size) {
  CommPort& port = tq_test::com_ports[0];
  port.fd = -1;
  if (size > COMM_RX_CAPACITY) size = COMM_RX_CAPACITY;
  std::memcpy(port.rx_buffer, data, size);
  port.rx_capacity = COMM_RX_CAPACITY;
  port.rx_tail = 0;
  port.rx_count = static_cast<uint16_t>(size);
  port.rx_head = static_cast<uint16_t>(size % COMM_RX_CAPACITY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // The first three bytes choose the read and its size and address.
  int which = data[0] % 5;
  int count = (data[1] << 8 | data[2]) % (LINK_MEMORY_SIZE + 2);
  static uint8_t memory[LINK_MEMORY_SIZE];
  arrive(data + 3, size - 3);
  switch (which) {
    case 0: link_read_id(memory, tq_test::com_ports[0], 0); break;
    case 1: link_read_hex_block(count, memory, count % 256, tq_test::com_ports[0], 0); break;
    case 2: link_read_hex_all(memory, count, tq_test::com_ports[0], 0); break;
    // The checks on what a radio answers: the revision read twice, the type
    // and tracking data read until two reads agree.
    case 3: {
      LinkIdentity identity = {};
      link_check_type(tq_test::com_ports[0], &identity);
      break;
    }
    default: {
      uint8_t before[LINK_MEMORY_SIZE];
      std::memcpy(before, memory, sizeof before);
      const int got = link_prepare_image(memory, tq_test::com_ports[0]).status;
      // Only byte 0 and the tracking data may change, and only when taken.
      for (int i = 1; i < LINK_MEMORY_SIZE; ++i)
        if ((i < LINK_PREPARE_ADDRESS || i >= LINK_PREPARE_ADDRESS + LINK_PREPARE_COUNT ||
             got != LINK_PREPARE_COUNT) &&
            memory[i] != before[i])
          std::abort();
      break;
    }
  }
  return 0;
}
