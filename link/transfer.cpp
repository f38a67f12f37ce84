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
TransferCheck transfer_check = {};
int link_frames_sent = 0;

namespace {

constexpr int LINK_SETTLE_CS = 20;      // quiet that ends what is left of a broken answer
constexpr int LINK_SETTLE_LIMIT = 64;   // characters of it discarded at most
constexpr int LINK_READS_MAX = 3;       // reads of one thing until two agree
constexpr char TEXT_READ_FAILED[] = "Read failed. Check Connection.";

// What is left of a broken answer: discarded until the line is quiet.
void settle(int port_index) {
    for (int i = 0; i < LINK_SETTLE_LIMIT && comm_get_byte(port_index, LINK_SETTLE_CS) >= 0; ++i) {
    }
}

// Reads of one whole memory, kept until two agree.
uint8_t read_copies[LINK_READS_MAX][LINK_MEMORY_SIZE];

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
    uint8_t first[2] = {}, second[2] = {};
    if (link_read_id(first, port_index, LINK_TIMEOUT_CS) != 2 ||
        link_read_id(second, port_index, LINK_TIMEOUT_CS) != 2) {
        // An answer broken by a bad character goes on arriving: what is left
        // of it must not become the start of the next reply.
        settle(port_index);
        return 1;
    }
    if (first[0] != second[0] || first[1] != second[1]) return 1;
    snprintf(link_identity.revision_text, sizeof link_identity.revision_text, "%u%u",
             first[0], first[1]);
    return 1;
}

int link_read_image(uint8_t* buffer, int length, int port_index, int family) {
    (void)family;
    return link_read_hex_all(buffer, length, port_index, LINK_TIMEOUT_CS);
}

namespace {

constexpr int AGREED_READ_FAILED = -1;  // a read broke off (its message shown)
constexpr int AGREED_NONE = -2;         // no two reads agreed ("Read failed. Check Connection." shown)

// Reads the whole memory into read_copies, up to LINK_READS_MAX times (the
// input flushed before each read, or before each but the first), until
// `take` accepts a copy or a copy equals an earlier one. Returns that copy's
// index, with *accepted saying which it was; transfer_check counts the reads
// and marks a line that never agreed.
int read_until_agreed(int port_index, int family, bool flush_first,
                      bool (*take)(int k, const uint8_t* copy, const void* context), const void* context,
                      bool* accepted) {
    for (int k = 0; k < LINK_READS_MAX; ++k) {
        if (k > 0 || flush_first) comm_flush_input(port_index);
        const int got = link_read_image(read_copies[k], LINK_MEMORY_SIZE, port_index, family);
        transfer_check.reads = k + 1;
        if (got != LINK_MEMORY_SIZE) return AGREED_READ_FAILED;
        *accepted = take(k, read_copies[k], context);
        if (*accepted) return k;
        for (int j = 0; j < k; ++j)
            if (memcmp(read_copies[j], read_copies[k], LINK_MEMORY_SIZE) == 0) return k;
    }
    transfer_check.corrupt = 1;
    message_box(MSG_ATTRIBUTE, TEXT_READ_FAILED, MSG_WAIT, nullptr);
    return AGREED_NONE;
}

// A first read whose areas all add up is the radio's memory.
bool areas_add_up(int k, const uint8_t* copy, const void*) {
    return k == 0 && image_check(*reinterpret_cast<const RadioImage*>(copy)).fails == 0;
}

struct Expected {
    const uint8_t* image;
    int length;
};

// A read equal to what was written proves the write.
bool equals_written(int, const uint8_t* copy, const void* context) {
    const Expected& expected = *static_cast<const Expected*>(context);
    return memcmp(expected.image, copy, static_cast<size_t>(expected.length)) == 0;
}

}  // namespace

int link_read_image_checked(uint8_t* buffer, int length, int port_index, int family) {
    transfer_check = TransferCheck{};
    if (length != LINK_MEMORY_SIZE) return link_read_image(buffer, length, port_index, family);
    bool accepted = false;
    const int k = read_until_agreed(port_index, family, false, areas_add_up, nullptr, &accepted);
    if (k < 0) return LINK_READ_FAILED;
    memcpy(buffer, read_copies[k], LINK_MEMORY_SIZE);
    transfer_check.areas = image_check(*reinterpret_cast<const RadioImage*>(read_copies[k]));
    return length;
}

int link_prepare_image(uint8_t* buffer, int length, int port_index, int family) {
    (void)family;
    (void)length;
    transfer_check = TransferCheck{};
    // Byte 0 and the tracking data of each read, side by side.
    uint8_t reads[LINK_READS_MAX][1 + LINK_PREPARE_COUNT];
    static uint8_t scratch[LINK_MEMORY_SIZE];
    for (int k = 0; k < LINK_READS_MAX; ++k) {
        int result = link_read_hex_block(0, scratch, 1, port_index, LINK_TIMEOUT_CS);
        if (result == 1)
            result = link_read_hex_block(LINK_PREPARE_ADDRESS, scratch, LINK_PREPARE_COUNT, port_index,
                                         LINK_TIMEOUT_TRACKING_CS);
        transfer_check.reads = k + 1;
        if (result != LINK_PREPARE_COUNT) return result;
        reads[k][0] = scratch[0];
        memcpy(reads[k] + 1, scratch + LINK_PREPARE_ADDRESS, LINK_PREPARE_COUNT);
        for (int j = 0; j < k; ++j) {
            if (memcmp(reads[j], reads[k], sizeof reads[k]) != 0) continue;
            buffer[0] = reads[k][0];
            memcpy(buffer + LINK_PREPARE_ADDRESS, reads[k] + 1, LINK_PREPARE_COUNT);
            return LINK_PREPARE_COUNT;
        }
    }
    transfer_check.corrupt = 1;
    message_box(MSG_ATTRIBUTE, TEXT_READ_FAILED, MSG_WAIT, nullptr);
    return LINK_READ_FAILED;
}

int link_write_image(const uint8_t* image, int length, int port_index, int family) {
    (void)family;
    (void)length;
    char frame[LINK_FRAME_SIZE];
    link_frames_sent = 0;
    for (int address = 0; address < LINK_MEMORY_SIZE; address += LINK_WRITE_BLOCK) {
        int frame_length =
            link_format_write(image + address, frame, sizeof frame, LINK_WRITE_BLOCK, address);
        if (comm_put_string(frame, port_index) != frame_length) {
            message_box(MSG_ATTRIBUTE, "Write failed. Check Connection.", MSG_WAIT, nullptr);
            return 0;
        }
        ++link_frames_sent;
        link_progress_report(address + LINK_WRITE_BLOCK, LINK_MEMORY_SIZE);
    }
    return 1;
}

int link_verify_image(const uint8_t* image, uint8_t* readback, int length, int port_index,
                      int family) {
    if (length < 0 || length > LINK_MEMORY_SIZE) return 0;
    transfer_check = TransferCheck{};
    const Expected expected = {image, length};
    bool accepted = false;
    const int k = read_until_agreed(port_index, family, true, equals_written, &expected, &accepted);
    // The read-back holds the last read the radio answered whole.
    const int last = k >= 0 ? k : transfer_check.reads - (k == AGREED_READ_FAILED ? 2 : 1);
    if (last >= 0) memcpy(readback, read_copies[last], LINK_MEMORY_SIZE);
    if (k < 0) return LINK_READ_FAILED;
    return accepted ? 1 : 0;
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
    return link_read_image_checked(buffer, length, port_index, family);
}

int transfer_prepare(uint8_t* buffer, int length, int family, int port_index) {
    int result = begin(port_index, family, "Preparing radio personality.");
    if (result != 1) return result;
    return link_prepare_image(buffer, length, port_index, family);
}
