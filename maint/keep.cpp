// radmaint: the backup before each service write and its history row.
#include "maint/keep.h"

#include <cstring>
#include <string>

#include "backup/record.h"
#include "data/image.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "data/settings.h"
#include "maint/maint.h"
#include "screen/message.h"

namespace {

constexpr const char* TEXT_READING = "Reading radio personality.";
constexpr const char* TEXT_NO_BACKUP = "Cannot save a backup of the radio. Nothing written";

const char* const WRITE_NAMES[] = {"reconfigure", "calibration", "tracking", "initialize"};
static_assert(sizeof WRITE_NAMES / sizeof WRITE_NAMES[0] == MAINT_WRITE_INITIALIZE + 1,
              "a name for every write");

BackupPlace place;
int place_set = 0;

RadioImage known;  // the radio's memory as last read whole, with the writes since
int known_valid = 0;

OperationRecord record;
RadioImage after;           // the memory as written during the current write
int writing = 0;            // a write is under way: its row is due
std::string history_error;  // the first row that could not be added

// Adds the row; the first failure is kept for the end of the program.
void finish_row(const uint8_t* after_image, const char* outcome, const std::string& state) {
  std::string message;
  if (!record_finish(&record, after_image, outcome, state, &message) && history_error.empty())
    history_error = message;
}

// The same radio as the known memory: its serial number and tracking data,
// read now, are as known. A failed read counts as another radio.
int same_radio(CommPort& port) {
  static RadioImage now;  // the reads store each byte at its own address
  const uint8_t* serial = now.bytes + IMAGE_SERIAL_NUMBER;
  const uint8_t* tracking = now.bytes + IMAGE_TRACKING;
  return link_read_hex_block(IMAGE_SERIAL_NUMBER, now.bytes, IMAGE_SERIAL_NUMBER_SIZE, port,
                             LINK_TIMEOUT_CS) == IMAGE_SERIAL_NUMBER_SIZE &&
         link_read_hex_block(IMAGE_TRACKING, now.bytes, IMAGE_TRACKING_SIZE, port,
                             LINK_TIMEOUT_CS) == IMAGE_TRACKING_SIZE &&
         std::memcmp(serial, known.bytes + IMAGE_SERIAL_NUMBER, IMAGE_SERIAL_NUMBER_SIZE) == 0 &&
         std::memcmp(tracking, known.bytes + IMAGE_TRACKING, IMAGE_TRACKING_SIZE) == 0;
}

}  // namespace

void maint_keep_setup(const BackupOptions& options, const char* program_directory) {
  backup_place(options, program_directory, &place);
  place_set = 1;
}

void maint_keep_known(const uint8_t* image) {
  std::memcpy(known.bytes, image, IMAGE_SIZE);
  known_valid = 1;
}

void maint_keep_forget() { known_valid = 0; }

int maint_keep_before_write(CommPort& port, MaintWrite what) {
  if (!place_set) maint_keep_setup(BackupOptions{nullptr, 0}, nullptr);
  record_begin(&record, place, "radmaint", WRITE_NAMES[what], port.path, "");
  writing = 0;
  if (place.enabled && !(known_valid && same_radio(port))) {
    message_box(MSG_ATTRIBUTE, TEXT_READING, MSG_STANDBY, nullptr);
    known_valid = 0;
    if (link_read_image_checked(known.bytes, IMAGE_SIZE, port).status != IMAGE_SIZE) return 0;
    known_valid = 1;
  }
  if (place.enabled && !record_backup(&record, known.bytes)) {
    message_box(MSG_ATTRIBUTE, TEXT_NO_BACKUP, MSG_WAIT, place.folder);
    link_end(port);
    finish_row(record.before, record.saved.message, "unchanged");
    return 0;
  }
  std::memcpy(after.bytes, record.have_before ? record.before : known.bytes, IMAGE_SIZE);
  record_pending(&record,
                 "may be partly written" + (record.saved.path[0] != '\0'
                                                ? std::string(": restore from ") + record.saved.path
                                                : std::string()));
  writing = 1;
  return 1;
}

const uint8_t* maint_keep_memory() { return writing && known_valid ? known.bytes : nullptr; }

void maint_keep_written(const uint8_t* data, int count, int address) {
  if (address < 0 || count < 0 || address + count > IMAGE_SIZE) return;
  std::memcpy(after.bytes + address, data, static_cast<size_t>(count));
  if (known_valid) std::memcpy(known.bytes + address, data, static_cast<size_t>(count));
}

void maint_keep_finish(int complete) {
  if (!writing) return;
  writing = 0;
  std::string state;
  // A complete write is one every frame of which read back as sent.
  if (complete)
    state = record.have_before ? "holds the image written (read back)"
                               : "holds the frames written (read back)";
  else
    state = record_partly_written(record);
  // A write that did not complete leaves the known memory unknown.
  if (!complete) known_valid = 0;
  finish_row(complete && record.have_before ? after.bytes : nullptr,
             complete ? "written to the radio" : "the write did not complete", state);
}

const char* maint_keep_history_error() { return history_error.c_str(); }
