// radmaint: the backup before each service write and its history row, kept
// by the radio layer's frames half; the boxes are radmaint's.
#include "maint/keep.h"

#include <string>

#include "link/transfer.h"
#include "radio/frames.h"
#include "screen/message.h"
#include "screen/progress.h"

namespace {

constexpr const char* TEXT_READING = "Reading radio personality.";

const char* const WRITE_NAMES[] = {"reconfigure", "calibration", "tracking", "initialize"};
static_assert(sizeof WRITE_NAMES / sizeof WRITE_NAMES[0] == MAINT_WRITE_INITIALIZE + 1,
              "a name for every write");

RadioFrames frames;

// What radmaint says when a signal ends it during a write, made before the
// frames go (a handler only writes it).
RadioInterruptedLine interrupted_line;

void show_reading(RadioPhase, void*) {
  message_box(MSG_ATTRIBUTE, TEXT_READING, MSG_STANDBY, nullptr);
}

void say(const char* text, const char* detail, void*) {
  message_box(MSG_ATTRIBUTE, text, MSG_WAIT, detail);
}

}  // namespace

void maint_keep_setup(const BackupOptions& options, const char* program_directory) {
  BackupPlace place;
  backup_place(options, program_directory, &place);
  radio_frames_place(frames, place);
}

void maint_keep_known(const uint8_t* image) { radio_frames_known(frames, image); }

void maint_keep_forget() { radio_frames_forget(frames); }

int maint_keep_before_write(CommPort& port, MaintWrite what) {
  frames.hooks.phase = show_reading;
  frames.hooks.say = say;
  radio_interrupted_clear(interrupted_line);
  // The backup's read is the whole memory: its progress shows, as the
  // writes' does.
  static ProgressBox reading;
  reading = progress_box(TEXT_READING);
  link_set_progress(port, progress_box_show, &reading);
  const int begun = radio_frames_begin(port, frames, "radmaint", WRITE_NAMES[what]);
  link_set_progress(port, nullptr, nullptr);
  if (!begun) return 0;
  radio_interrupted_keep(interrupted_line, "radmaint", RADIO_INTERRUPTED_WRITING, port.path,
                         frames.record.saved.path, nullptr);
  return 1;
}

const char* maint_keep_interrupted() { return radio_interrupted_kept(interrupted_line); }

const uint8_t* maint_keep_memory() { return radio_frames_memory(frames); }

int maint_keep_plan(const uint8_t* image, LinkPlan& plan) {
  return radio_frames_plan(frames, image, plan);
}

std::string maint_keep_count() { return radio_frames_count(frames); }

int maint_keep_held() { return radio_frames_held(frames); }

void maint_keep_written(const uint8_t* data, int count, int address) {
  radio_frames_sent(frames, data, count, address);
}

void maint_keep_finish(int complete) {
  radio_interrupted_clear(interrupted_line);
  radio_frames_end(frames, complete);
}

const char* maint_keep_history_error() { return frames.history_error.c_str(); }
