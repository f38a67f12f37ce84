// Whole-memory operations: speed, handshake, type check, read, prepare,
// write and verify.
#include "link/transfer.h"

#include <cstdio>
#include <cstring>

#include "link/comm.h"
#include "link/link.h"
#include "link/progress.h"
#include "screen/message.h"

LinkIdentity link_identity = {};
int transfer_answered = 0;

namespace {

constexpr int LINK_SETTLE_CS = 20;      // quiet that ends what is left of a broken answer
constexpr int LINK_SETTLE_LIMIT = 64;   // characters of it discarded at most

}  // namespace

int link_set_speed(int port_index, int family) {
    (void)family;
    comm_set_line(port_index, COMM_DIVISOR_9600, COMM_WORD_8BITS, COMM_PARITY_NONE, COMM_STOP_1);
    return 1;
}

int link_handshake(int port_index, int family) {
    (void)family;
    comm_flush_input(port_index);
    for (int cycle = 0; cycle < LINK_HANDSHAKE_CYCLES; ++cycle) {
        for (int attempt = 0; attempt < LINK_HANDSHAKE_TRIES; ++attempt) {
            comm_put_byte(LINK_WAKE_CHAR, port_index);
            if (comm_get_byte(port_index, LINK_HANDSHAKE_WAIT_CS) == LINK_PROMPT_CHAR) return 1;
        }
        comm_wake_fast(port_index);
        comm_flush_input(port_index);
    }
    return 0;
}

int link_check_type(int port_index, int family) {
    (void)family;
    uint8_t revision[2] = {};
    if (link_read_id(revision, port_index, LINK_TIMEOUT_CS) != 2) {
        // An answer broken by a bad character goes on arriving: what is left
        // of it must not become the start of the next reply.
        for (int i = 0; i < LINK_SETTLE_LIMIT && comm_get_byte(port_index, LINK_SETTLE_CS) >= 0; ++i) {
        }
        return 1;
    }
    snprintf(link_identity.revision_text, sizeof link_identity.revision_text, "%u%u",
             revision[0], revision[1]);
    return 1;
}

int link_read_image(uint8_t* buffer, int length, int port_index, int family) {
    (void)family;
    return link_read_hex_all(buffer, length, port_index, LINK_TIMEOUT_CS);
}

int link_prepare_image(uint8_t* buffer, int length, int port_index, int family) {
    (void)family;
    (void)length;
    int result = link_read_hex_block(0, buffer, 1, port_index, LINK_TIMEOUT_CS);
    if (result != 1) return result;
    return link_read_hex_block(LINK_PREPARE_ADDRESS, buffer, LINK_PREPARE_COUNT, port_index,
                               LINK_TIMEOUT_TRACKING_CS);
}

int link_write_image(const uint8_t* image, int length, int port_index, int family) {
    (void)family;
    (void)length;
    char frame[LINK_FRAME_SIZE];
    for (int address = 0; address < LINK_MEMORY_SIZE; address += LINK_WRITE_BLOCK) {
        int frame_length =
            link_format_write(image + address, frame, sizeof frame, LINK_WRITE_BLOCK, address);
        if (comm_put_string(frame, port_index) != frame_length) {
            message_box(MSG_ATTRIBUTE, "Write failed. Check Connection.", MSG_WAIT, nullptr);
            return 0;
        }
        link_progress_report(address + LINK_WRITE_BLOCK, LINK_MEMORY_SIZE);
    }
    return 1;
}

int link_verify_image(const uint8_t* image, uint8_t* readback, int length, int port_index,
                      int family) {
    if (length < 0 || length > LINK_MEMORY_SIZE) return 0;
    comm_flush_input(port_index);
    if (link_read_image(readback, LINK_MEMORY_SIZE, port_index, family) != LINK_MEMORY_SIZE)
        return 0;
    return memcmp(image, readback, static_cast<size_t>(length)) == 0 ? 1 : 0;
}

namespace {

// Speed, handshake and type check under their messages. Returns 1, or -3
// after the handshake's failure message.
int begin(int port_index, int family, const char* what) {
    transfer_answered = 0;
    link_set_speed(port_index, family);
    message_box(MSG_ATTRIBUTE, "Beginning radio handshake sequence.", MSG_STANDBY, nullptr);
    if (!link_handshake(port_index, family)) {
        message_box(MSG_ATTRIBUTE, "Error - Check Connections. Recycle power on radio.",
                    MSG_WAIT, nullptr);
        return LINK_READ_FAILED;
    }
    transfer_answered = 1;
    link_check_type(port_index, family);
    message_box(MSG_ATTRIBUTE, what, MSG_STANDBY, nullptr);
    return 1;
}

}  // namespace

int transfer_read(uint8_t* buffer, int length, int family, int port_index) {
    int result = begin(port_index, family, "Reading radio personality.");
    if (result != 1) return result;
    return link_read_image(buffer, length, port_index, family);
}

int transfer_prepare(uint8_t* buffer, int length, int family, int port_index) {
    int result = begin(port_index, family, "Preparing radio personality.");
    if (result != 1) return result;
    return link_prepare_image(buffer, length, port_index, family);
}
