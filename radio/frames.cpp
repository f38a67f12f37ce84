// A service screen's own frames: the backup before them, the row after.
#include "radio/frames.h"

#include <cstring>
#include <memory>

#include "link/link.h"
#include "link/transfer.h"

namespace {

constexpr const char* TEXT_NO_BACKUP = "Cannot save a backup of the radio. Nothing written";

// Adds the row; the first failure is kept for the end of the program.
void finish_row(RadioFrames& frames, const uint8_t* after_image, const char* outcome,
                const std::string& state) {
  std::string message;
  if (!record_finish(&frames.record, after_image, outcome, state, &message) &&
      frames.history_error.empty())
    frames.history_error = message;
}

// The same radio as the known memory: its serial number and tracking data,
// read now, are as known. A failed read counts as another radio.
int same_radio(CommPort& port, const RadioImage& known) {
  RadioImage now;  // the reads store each byte at its own address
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

void radio_frames_place(RadioFrames& frames, const BackupPlace& place) {
  frames.place = place;
  frames.place_set = 1;
}

void radio_frames_known(RadioFrames& frames, const uint8_t* image) {
  std::memcpy(frames.known.bytes, image, IMAGE_SIZE);
  frames.known_valid = 1;
}

void radio_frames_forget(RadioFrames& frames) { frames.known_valid = 0; }

int radio_frames_begin(CommPort& port, RadioFrames& frames, const char* program,
                       const char* operation) {
  if (!frames.place_set) {
    BackupPlace place;
    backup_place(BackupOptions{nullptr, 0}, nullptr, &place);
    radio_frames_place(frames, place);
  }
  const BackupPlace& place = frames.place;
  OperationRecord& record = frames.record;
  record_begin(&record, place, program, operation, port.path, "");
  frames.writing = 0;
  frames.read_now = 0;
  frames.planned = -1;
  if (place.enabled && !(frames.known_valid && same_radio(port, frames.known))) {
    if (frames.hooks.phase != nullptr) frames.hooks.phase(RADIO_PHASE_READING, frames.hooks.context);
    frames.known_valid = 0;
    const TransferResult read = link_read_image_checked(frames.known.bytes, IMAGE_SIZE, port);
    if (read.status != IMAGE_SIZE) return 0;
    frames.known_valid = 1;
    frames.read_now = 1;
    link_known_bytes(frames.known, read.check.reads, frames.proved);
  }
  if (place.enabled && !record_backup(&record, frames.known.bytes)) {
    if (frames.hooks.say != nullptr) frames.hooks.say(TEXT_NO_BACKUP, place.folder, frames.hooks.context);
    link_end(port);
    finish_row(frames, record.before, record.saved.message, "unchanged");
    return 0;
  }
  std::memcpy(frames.after.bytes, record.have_before ? record.before : frames.known.bytes,
              IMAGE_SIZE);
  record_pending_write(&record);
  frames.writing = 1;
  return 1;
}

const uint8_t* radio_frames_memory(const RadioFrames& frames) {
  return frames.writing && frames.known_valid ? frames.known.bytes : nullptr;
}

int radio_frames_plan(RadioFrames& frames, const uint8_t* image, LinkPlan& plan) {
  frames.planned = -1;
  if (!frames.writing || !frames.read_now || !frames.known_valid) return 0;
  // Every byte is the image's: nothing is carried over to confirm.
  auto after = std::make_unique<RadioImage>();
  std::memcpy(after->bytes, image, IMAGE_SIZE);
  link_plan_write(frames.known, frames.proved, *after, nullptr, 0, plan);
  frames.planned = plan.frames;
  return 1;
}

std::string radio_frames_count(const RadioFrames& frames) {
  if (frames.planned < 0) return "";
  const std::string of = std::to_string(frames.planned) + " of " + std::to_string(LINK_FRAMES);
  return frames.planned == 0 ? of + " frames written" : of + " frames written and read back";
}

int radio_frames_held(const RadioFrames& frames) { return frames.planned == 0; }

void radio_frames_sent(RadioFrames& frames, const uint8_t* data, int count, int address) {
  if (address < 0 || count < 0 || address + count > IMAGE_SIZE) return;
  std::memcpy(frames.after.bytes + address, data, static_cast<size_t>(count));
  if (frames.known_valid) std::memcpy(frames.known.bytes + address, data, static_cast<size_t>(count));
}

void radio_frames_end(RadioFrames& frames, int complete) {
  if (!frames.writing) return;
  frames.writing = 0;
  const OperationRecord& record = frames.record;
  std::string state;
  // A complete write is one every frame of which read back as sent.
  if (complete)
    state = record.have_before ? "holds the image written (read back)"
                               : "holds the frames written (read back)";
  else
    state = record_partly_written(record);
  // A write that did not complete leaves the known memory unknown.
  if (!complete) frames.known_valid = 0;
  // Nothing differed: the radio is as it was, and proved to hold the image.
  const bool held = complete && frames.planned == 0;
  const RadioOutcome outcome = held       ? RADIO_ALREADY_HOLDS
                               : complete ? RADIO_FRAMES_WRITTEN
                                          : RADIO_FRAMES_INCOMPLETE;
  const std::string counted = complete ? radio_frames_count(frames) : "";
  // The words of a write that completed take how much it sent.
  const std::string line =
      complete ? radio_outcome_line(outcome, RADIO_BY_WRITE,
                                    counted.empty() ? "" : " (" + counted + ")", nullptr)
               : radio_outcome_row(outcome).text;
  if (held) state = record_end_state(record, RECORD_UNCHANGED);
  finish_row(frames, complete && record.have_before ? frames.after.bytes : nullptr, line.c_str(),
             state);
}
