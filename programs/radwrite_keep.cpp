// radwrite: the backup before a write, restores, and the history row.
#include "programs/radwrite_keep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "backup/history.h"
#include "data/image.h"
#include "link/link.h"
#include "platform/term.h"
#include "screen/keys.h"
#include "screen/message.h"

// Reads and saves a radio's memory before it is overwritten, decides whether a restore may go
// ahead, and records how the run ended. The steps share `keep` and `radio_memory`: keep_begin
// starts the record, keep_before_write reads the radio and saves the backup, and
// keep_restore_confirmed compares an image with that reading, so it must come later. A step that
// refuses returns 0 and leaves its reason in `outcome`. keep_finish adds a row only if
// keep_before_write was entered, because that is where port_used is set.
KeepRun keep = {{nullptr, 0}, nullptr, 0, {}, 0};

namespace {

constexpr const char* TEXT_NO_BACKUP = "Cannot save a backup of the radio. Nothing written";
constexpr const char* TEXT_NOT_IMAGE = "Not a 6144-byte radio image. Cannot continue";
constexpr const char* TEXT_RESTORE_FORCE = "Write this image anyway with --force";

// The questions before a restore, in the order they are asked.
struct RestoreDoubt {
  const char* question;  // shown with MSG_CHOICE; 'Y' or 'y' goes on
  const char* refusal;   // the outcome line's reason when the answer is no
};
const RestoreDoubt DOUBT_SERIAL = {"Image serial number differs - Press 'Y' to Overwrite",
                                   "the image's serial number is not the radio's"};
const RestoreDoubt DOUBT_TYPE = {"Image radio type or range differs - Press 'Y' to Overwrite",
                                 "the image is of another radio type or range"};
const RestoreDoubt DOUBT_CHECKSUM = {"Image checksums fail - Press 'Y' to Overwrite",
                                     "the image's checksums fail"};

RadioImage radio_memory;  // the radio's memory as the backup read found it

// Each area's sum over `count` bytes from `first` must equal the single byte at
// image[area.checksum]. The first mismatch ends the loop, so the caller learns that a checksum
// fails but not which one.
int checksums_hold(const uint8_t* image) {
  const ImageArea areas[] = {IMAGE_AREA_HEADER, IMAGE_AREA_OPTIONS, IMAGE_AREA_NAMES};
  for (const ImageArea& area : areas)
    if (image_checksum(image + area.first, area.count) != image[area.checksum]) return 0;
  return 1;
}

// 1 when the user (or --force) says to go on.
int confirmed(const RestoreDoubt& doubt, char* outcome, size_t size) {
  if (keep.force) return 1;
  int yes = 0;
  // In line mode no key is read: `yes` stays 0 and the box only points to --force. On a screen,
  // any key but 'Y' or 'y' refuses.
  if (term_backend() == TERM_LINE) {
    message_box(MSG_ATTRIBUTE, doubt.question, MSG_WAIT, TEXT_RESTORE_FORCE);
  } else {
    message_box(MSG_ATTRIBUTE, doubt.question, MSG_CHOICE, nullptr);
    const int key = key_read();
    yes = key == 'Y' || key == 'y';
  }
  // For a serial number doubt in line mode this gives "refused: the image's serial number is not
  // the radio's (--force writes it); nothing written". After a yes, `outcome` is left as it was.
  if (!yes)
    std::snprintf(outcome, size, "refused: %s%s; nothing written", doubt.refusal,
                  term_backend() == TERM_LINE ? " (--force writes it)" : "");
  return yes;
}

// Makes no allocation, so keep_say_interrupted can call it during a signal's clean-up.
const char* backup_or_none() {
  return keep.record.saved.path[0] != '\0' ? keep.record.saved.path : nullptr;
}

}  // namespace

// Reads keep.options and keep.image_path, so the command line must already be stored in `keep`.
void keep_begin(const char* program_directory, const char* device, const char* source,
                char* warning, size_t size) {
  BackupPlace place;
  backup_place(keep.options, program_directory, &place);
  std::snprintf(warning, size, "%s", place.warning);
  // The history names the file written by a path that holds from anywhere.
  char full[BACKUP_PATH_SIZE];
  // realpath fails for a path that does not resolve, and the name is then kept as it was given.
  const char* named = realpath(source, full) != nullptr ? full : source;
  record_begin(&keep.record, place, "radwrite", keep.image_path != nullptr ? "restore" : "write",
               device, named);
}

int keep_load_image(uint8_t* image, char* outcome, size_t size) {
  char message[BACKUP_MESSAGE_SIZE];
  if (backup_load(keep.image_path, image, message, sizeof message)) return 1;
  message_box(MSG_ATTRIBUTE, TEXT_NOT_IMAGE, MSG_WAIT, nullptr);
  std::snprintf(outcome, size, "%s; nothing written", message);
  return 0;
}

int keep_before_write(CommPort& port, LinkProgressHook hook, void* context, char* outcome,
                      size_t size, int* answered) {
  // Set ahead of the early return and the read, so that a run without a backup or with a failed
  // read still gets its history row. The early return leaves *answered untouched.
  keep.port_used = 1;
  // A restore reads the radio even without a backup: its questions compare
  // the image with what the radio holds.
  if (!keep.record.place.enabled && keep.image_path == nullptr) return 1;
  std::memset(&radio_memory, 0, sizeof radio_memory);
  link_set_progress(port, hook, context);
  const TransferResult read = transfer_read(radio_memory.bytes, IMAGE_SIZE, port);
  // The hook is taken off as soon as the read ends, whether or not it succeeded, so later
  // transfers on this port do not call it with this `context`.
  link_set_progress(port, nullptr, nullptr);
  *answered = read.answered;
  if (read.status != IMAGE_SIZE) {
    std::snprintf(
        outcome, size,
        !read.answered ? "no answer from the radio; nothing written"
        : read.check.corrupt
            ? "the radio's memory read differently each time (the line corrupts data); no backup, "
              "nothing written"
            : "the radio could not be read for its backup; nothing written");
    return 0;
  }
  // Comes before the save, so the link has been ended whichever way record_backup turns out.
  link_end(port);
  if (!record_backup(&keep.record, radio_memory.bytes)) {
    message_box(MSG_ATTRIBUTE, TEXT_NO_BACKUP, MSG_WAIT, keep.record.place.folder);
    std::snprintf(outcome, size, "%s; nothing written", keep.record.saved.message);
    return 0;
  }
  record_pending_write(&keep.record);
  return 1;
}

// A yes only moves on to the next doubt: an image with a foreign serial number and bad checksums
// is asked about twice. In each condition confirmed() stands last, so a question appears only when
// its doubt is real.
int keep_restore_confirmed(const uint8_t* image, char* outcome, size_t size) {
  const uint8_t* radio = radio_memory.bytes;
  // A write that gave the radio another serial number is in the history:
  // a backup from before it is still this radio's.
  const HistoryPlace history(keep.record.place.folder, keep.record.place.history_url);
  if (std::memcmp(image + IMAGE_SERIAL_NUMBER, radio + IMAGE_SERIAL_NUMBER,
                  IMAGE_SERIAL_NUMBER_SIZE) != 0 &&
      !history_same_radio(history, history_serial_text(image), history_serial_text(radio)) &&
      !confirmed(DOUBT_SERIAL, outcome, size))
    return 0;
  if (image[IMAGE_TYPE_RANGE] != radio[IMAGE_TYPE_RANGE] && !confirmed(DOUBT_TYPE, outcome, size))
    return 0;
  if (!checksums_hold(image) && !confirmed(DOUBT_CHECKSUM, outcome, size)) return 0;
  return 1;
}

void keep_say_interrupted(int touched) {
  const char* backup = backup_or_none();
  if (!touched || backup == nullptr) return;
  const char* parts[] = {"radwrite: what the radio held is kept in ", backup,
                         " (radwrite --image restores it)\n"};
  for (const char* part : parts) {
    // Plain write() is used because stdio and string building are not async-signal-safe. A failed
    // write is ignored, as nothing more can be done here.
    ssize_t ignored = write(STDERR_FILENO, part, std::strlen(part));
    (void)ignored;
  }
}

void keep_finish(KeepEnd end, const uint8_t* written, const char* outcome) {
  if (!keep.port_used) return;
  OperationRecord& record = keep.record;
  const char* backup = backup_or_none();
  // The cast holds because every KeepEnd value is defined as the RecordEnd value of the same
  // meaning. A new KeepEnd must be tied to one in the same way.
  const RecordEnd how = static_cast<RecordEnd>(end);
  const uint8_t* after = record_end_after(record, how, written);
  const std::string state = record_end_state(record, how);
  if (backup != nullptr)
    std::fprintf(stderr, "radwrite: the radio's memory before the write is kept in %s\n", backup);
  std::string message;
  if (!record_finish(&record, after, outcome, state, &message))
    std::fprintf(stderr, "radwrite: not added to the service history: %s\n", message.c_str());
}
