// Reading, writing and restoring one radio, with its backup and history row.
#include "radio/radio.h"

#include <cstring>

#include "backup/history.h"
#include "data/encoding.h"
#include "data/radio_model.h"
#include "data/service.h"
#include "link/link.h"
#include "writer/build.h"

namespace {

constexpr int FRAMES = IMAGE_SIZE / LINK_WRITE_BLOCK;
constexpr int VERIFY_SKIP_PAUSE_CS = 30;

constexpr const char* TEXT_NO_BACKUP = "Cannot save a backup of the radio. Nothing written";
constexpr const char* TEXT_VERIFY_FAILED = "Verify Failed";

// The questions before a restore, in the order they are asked.
constexpr const char* TEXT_DOUBT_SERIAL = "Image serial number differs - Press 'Y' to Overwrite";
constexpr const char* TEXT_DOUBT_TYPE = "Image radio type or range differs - Press 'Y' to Overwrite";
constexpr const char* TEXT_DOUBT_TRACKING = "Image tracking data differs - Press 'Y' to Overwrite";
constexpr const char* TEXT_DOUBT_CHECKSUM = "Image checksums fail - Press 'Y' to Overwrite";

// What a restore refused without asking says it would take.
constexpr const char* TEXT_FORCE_WRITES = "--force writes it";

void phase(RadioRun& run, RadioPhase step) {
  if (run.hooks.phase != nullptr) run.hooks.phase(step, run.hooks.context);
}

void say(RadioRun& run, const char* text, const char* detail) {
  if (run.hooks.say != nullptr) run.hooks.say(text, detail, run.hooks.context);
}

RadioAnswer ask(RadioRun& run, RadioQuestionKind kind, const char* text,
                const char* detail = nullptr) {
  if (run.hooks.ask == nullptr) return RADIO_ANSWER_NO;
  return run.hooks.ask(RadioQuestion{kind, text, detail}, run.hooks.context);
}

RadioOutcome end(RadioRun& run, RadioOutcome outcome, const std::string& detail = "") {
  run.result.outcome = outcome;
  run.result.detail = detail;
  phase(run, RADIO_PHASE_DONE);
  return outcome;
}

// The whole memory read into result.before under its phase; "G9" after it
// unless the radio is to stay awake for the write (result.awake).
RadioOutcome read_whole(CommPort& port, RadioRun& run, bool stay_awake = false) {
  RadioResult& result = run.result;
  phase(run, RADIO_PHASE_READING);
  std::memset(&result.before, 0, sizeof result.before);
  const TransferResult read = transfer_read(result.before.bytes, IMAGE_SIZE, port);
  result.answered |= read.answered;
  result.identity = read.identity;
  result.areas = read.check.areas;
  result.before_reads = read.check.reads;
  if (read.status != IMAGE_SIZE)
    return read.stopped         ? RADIO_STOPPED_READING
           : !read.answered     ? RADIO_NO_ANSWER
           : read.check.corrupt ? RADIO_READ_CORRUPT
                                : RADIO_READ_BROKE;
  result.have_before = 1;
  link_known_bytes(result.before, result.before_reads, result.known);
  if (stay_awake)
    result.awake = 1;
  else
    link_end(port);
  return RADIO_OK;
}

// 1 when the read under this handshake proves the type byte and the
// tracking data: the prepare's reads would repeat it and check nothing.
bool read_vouches_for_prepare(const RadioResult& result) {
  if (!result.awake || !result.known[IMAGE_TYPE_RANGE]) return false;
  for (int i = IMAGE_TRACKING; i < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; i++)
    if (!result.known[i]) return false;
  return true;
}

std::string radio_named(int type, int range) {
  const char* type_name = radio_model_name(type, "an unknown type");
  const char* range_name =
      range >= 0 && range < FREQ_RANGE_COUNT ? FREQ_RANGES[range].text : "an unknown range";
  return std::string(type_name) + ", " + range_name + " MHz";
}

// " (the radio: ...; the plan: ...)" for a refusal of another type or range.
std::string both_named(const RadioImage& prepared, const PersonalityFile& personality) {
  const int radio_type = image_radio_type(prepared.bytes[IMAGE_TYPE_RANGE]);
  const int radio_range = prepared.bytes[IMAGE_TYPE_RANGE] & 0x0F;
  return " (the radio: " + radio_named(radio_type, radio_range) + "; the plan: " +
         radio_named(int(personality_byte(personality, PF_RADIO_TYPE)),
                     personality_range(personality)) +
         ")";
}

// A type and range in few words: "RXN System 150-174".
std::string briefly_named(int type, int range) {
  std::string type_name = radio_model_name(type, "type ?");
  type_name = type_name.substr(0, type_name.find(" ("));
  std::string range_name = range >= 0 && range < FREQ_RANGE_COUNT ? FREQ_RANGES[range].text : "?";
  for (size_t at; (at = range_name.find(' ')) != std::string::npos;) range_name.erase(at, 1);
  return type_name + " " + range_name;
}

// The second line of the question about another type or range, in the
// width of a message box: "radio RXN System 150-174, file LOM Scan 136-160".
std::string question_detail(const RadioImage& prepared, const PersonalityFile& personality) {
  const uint8_t type_range = prepared.bytes[IMAGE_TYPE_RANGE];
  return "radio " + briefly_named(image_radio_type(type_range), type_range & 0x0F) + ", file " +
         briefly_named(int(personality_byte(personality, PF_RADIO_TYPE)),
                       personality_range(personality));
}

// Type and tracking data into `into`; RADIO_OK or why not (no "G9" then).
RadioOutcome prepare(CommPort& port, RadioRun& run, uint8_t* into) {
  RadioResult& result = run.result;
  if (read_vouches_for_prepare(result)) {
    into[IMAGE_TYPE_RANGE] = result.before.bytes[IMAGE_TYPE_RANGE];
    std::memcpy(into + IMAGE_TRACKING, result.before.bytes + IMAGE_TRACKING, IMAGE_TRACKING_SIZE);
    return RADIO_OK;
  }
  phase(run, RADIO_PHASE_PREPARING);
  // Awake, the radio takes the reads at once; else it is woken first.
  const TransferResult prepared =
      result.awake ? link_prepare_image(into, port) : transfer_prepare(into, port);
  run.result.answered |= prepared.answered;
  if (prepared.status > 0) return RADIO_OK;
  return prepared.stopped            ? RADIO_STOPPED_UNWRITTEN
         : !prepared.answered        ? RADIO_NO_ANSWER
         : prepared.check.corrupt    ? RADIO_PREPARE_CORRUPT
                                     : RADIO_PREPARE_BROKE;
}

// The outcome of a verify that was not proved.
RadioOutcome not_proved(RadioRun& run, const TransferResult& verify) {
  RadioResult& result = run.result;
  say(run, TEXT_VERIFY_FAILED, nullptr);
  if (verify.status == 0) {
    const bool tracking_changed =
        std::memcmp(result.readback.bytes + IMAGE_TRACKING, result.written.bytes + IMAGE_TRACKING,
                    IMAGE_TRACKING_SIZE) != 0;
    return end(run, tracking_changed ? RADIO_TRACKING_CHANGED : RADIO_DIFFERS);
  }
  // No answer at all to the read-back: the radio may have stopped at any
  // frame, a device (a USB adapter's buffer) takes them all either way.
  if (!verify.stopped && verify.check.silent) return end(run, RADIO_STOPPED_ANSWERING);
  return end(run, verify.stopped         ? RADIO_STOPPED_VERIFYING
                  : verify.check.corrupt ? RADIO_UNREAD_CORRUPT
                                         : RADIO_UNREAD);
}

// A write of only what changed: the radio was read under this handshake,
// and the settings do not skip the read-back that proves it.
bool writes_changes(const RadioRun& run) {
  return run.result.awake && !run.options.full && !run.options.skip_verify;
}

// The plan of result.written against the memory read, and the second read
// of what it carries over into written frames unproved. RADIO_OK, or why
// nothing may be written ("G9" sent then).
RadioOutcome plan_changes(CommPort& port, RadioRun& run) {
  RadioResult& result = run.result;
  link_plan_write(result.before, result.known, result.written,
                  result.has_carried ? result.carried : nullptr, 0, result.plan);
  if (result.plan.confirm.count == 0) return RADIO_OK;
  phase(run, RADIO_PHASE_PREPARING);
  const TransferResult confirmed = link_confirm_plan(result.plan, result.before, result.known, port);
  if (confirmed.status == 1) return RADIO_OK;
  link_end(port);
  return confirmed.stopped ? RADIO_STOPPED_UNWRITTEN : RADIO_READ_CORRUPT;
}

// The frames of result.plan and the proof of what the plan sets; "G9"
// after them.
RadioOutcome write_changes_and_prove(CommPort& port, RadioRun& run) {
  RadioResult& result = run.result;
  const LinkPlan& plan = result.plan;
  result.partial = 1;
  if (plan.frames > 0) record_pending_write(&run.record);
  phase(run, RADIO_PHASE_WRITING);
  const TransferResult written = link_write_frames(result.written.bytes, plan, port);
  result.frames_sent = written.frames_sent;
  if (written.status <= 0) {
    link_end(port);
    return end(run, written.stopped ? RADIO_STOPPED_WRITING : RADIO_PARTLY,
               std::to_string(written.frames_sent) + " of " + std::to_string(plan.frames));
  }
  phase(run, RADIO_PHASE_WRITTEN);
  phase(run, RADIO_PHASE_VERIFYING);
  result.readback = result.before;
  const TransferResult verify =
      link_verify_plan(result.written.bytes, plan, result.readback.bytes, port);
  link_end(port);
  if (verify.status != 1) return not_proved(run, verify);
  // Nothing differed: the radio is unchanged, and what the plan sets is
  // proved all the same.
  if (plan.frames == 0)
    return end(run, RADIO_ALREADY_HOLDS, " (0 of " + std::to_string(FRAMES) + " frames written)");
  return end(run, RADIO_VERIFIED,
             " (" + std::to_string(plan.frames) + " of " + std::to_string(FRAMES) +
                 " frames written and read back)");
}

// The 192 frames of result.written and their read-back; "G9" after them.
RadioOutcome write_and_verify(CommPort& port, RadioRun& run) {
  RadioResult& result = run.result;
  record_pending_write(&run.record);
  phase(run, RADIO_PHASE_WRITING);
  const TransferResult written = link_write_image(result.written.bytes, port);
  result.frames_sent = written.frames_sent;
  if (written.status <= 0) {
    link_end(port);
    return end(run, written.stopped ? RADIO_STOPPED_WRITING : RADIO_PARTLY,
               std::to_string(written.frames_sent) + " of " + std::to_string(FRAMES));
  }
  phase(run, RADIO_PHASE_WRITTEN);
  if (run.options.skip_verify) {
    comm_delay(VERIFY_SKIP_PAUSE_CS);
    link_end(port);
    return end(run, RADIO_UNVERIFIED);
  }
  phase(run, RADIO_PHASE_VERIFYING);
  const TransferResult verify =
      link_verify_image(result.written.bytes, result.readback.bytes, IMAGE_SIZE, port);
  link_end(port);
  if (verify.status == 1) return end(run, RADIO_VERIFIED);
  return not_proved(run, verify);
}

// The type and tracking data read twice alike for the build against the
// whole memory read moments before: a line that garbles a place of each
// "G4" reply alike gives two reads that agree and are wrong. True when they
// agree, or when no whole memory was read.
bool prepared_as_read(const RadioResult& result) {
  if (!result.have_before) return true;
  const uint8_t* prepared = result.written.bytes;
  const uint8_t* before = result.before.bytes;
  return prepared[IMAGE_TYPE_RANGE] == before[IMAGE_TYPE_RANGE] &&
         std::memcmp(prepared + IMAGE_TRACKING, before + IMAGE_TRACKING, IMAGE_TRACKING_SIZE) == 0;
}

int checksums_hold(const uint8_t* image) {
  const ImageArea areas[] = {IMAGE_AREA_HEADER, IMAGE_AREA_OPTIONS, IMAGE_AREA_NAMES};
  for (const ImageArea& area : areas)
    if (image_checksum(image + area.first, area.count) != image[area.checksum]) return 0;
  return 1;
}

// 1 when the image's tracking data is not the radio's, byte for byte.
bool tracking_differs(const uint8_t* image, const uint8_t* radio) {
  return std::memcmp(image + IMAGE_TRACKING, radio + IMAGE_TRACKING, IMAGE_TRACKING_SIZE) != 0;
}

// How the image's tracking data differs from the radio's: "3 level points
// differ".
std::string tracking_detail(const uint8_t* image, const RadioImage& radio) {
  if (!image_has_tracking(radio)) return "the radio holds no tracking data";
  int points = 0;
  for (const ServicePoint& point : SERVICE_POINTS)
    if (((image[point.offset] ^ radio.bytes[point.offset]) & point.mask) != 0) points++;
  if (points == 0) return "only its bytes without a level differ";
  return std::to_string(points) + (points == 1 ? " level point differs" : " level points differ");
}

// The tail of a restore's refusal: " (DETAIL; --force writes it)", or
// less of it.
std::string refusal_detail(const std::string& detail, bool force_writes) {
  std::string inside = detail;
  if (force_writes) inside += (inside.empty() ? "" : "; ") + std::string(TEXT_FORCE_WRITES);
  return inside.empty() ? "" : " (" + inside + ")";
}

}  // namespace

void radio_begin(RadioRun& run, const BackupPlace& place, const char* program,
                 const char* operation, const char* device, const char* source) {
  run.result = RadioResult();
  run.recorded = 0;
  record_begin(&run.record, place, program, operation, device, source);
}

RadioOutcome radio_read(CommPort& port, RadioRun& run) {
  run.recorded = 1;
  const RadioOutcome read = read_whole(port, run);
  if (read != RADIO_OK) return end(run, read);
  // The image is kept as it came, before anything is made of it; a backup
  // that cannot be saved is said, and the read still counts.
  record_backup(&run.record, run.result.before.bytes);
  return end(run, RADIO_OK);
}

RadioOutcome radio_keep(CommPort& port, RadioRun& run) {
  run.recorded = 1;
  if (!run.record.place.enabled && !run.options.always_read) return RADIO_OK;
  const RadioOutcome read = read_whole(port, run, run.options.one_handshake != 0);
  if (read != RADIO_OK) return end(run, read);
  if (!record_backup(&run.record, run.result.before.bytes)) {
    if (run.result.awake) link_end(port);
    say(run, TEXT_NO_BACKUP, run.record.place.folder);
    return end(run, RADIO_BACKUP_FAILED, run.record.saved.message);
  }
  return RADIO_OK;
}

RadioOutcome radio_write(CommPort& port, RadioRun& run, PersonalityFile& personality) {
  RadioResult& result = run.result;
  run.recorded = 1;
  if (link_stopped(port.hooks)) {
    if (result.awake) link_end(port);
    return end(run, RADIO_STOPPED_UNWRITTEN);
  }
  std::memset(&result.written, 0, sizeof result.written);
  const RadioOutcome prepared = prepare(port, run, result.written.bytes);
  if (prepared != RADIO_OK) return end(run, prepared);
  if (!prepared_as_read(result)) {
    link_end(port);
    return end(run, RADIO_TRACKING_DISAGREES);
  }

  RadioOutcome refusal = RADIO_OK;
  std::string detail;
  switch (build_radio_check(result.written, personality)) {
    case BUILD_RADIO_NO_TRACKING:
      say(run, BUILD_TEXT_NO_TRACKING, nullptr);
      refusal = RADIO_NO_TRACKING;
      break;
    case BUILD_RADIO_OTHER_TYPE:
      if (ask(run, RADIO_ASK_OTHER_TYPE, BUILD_TEXT_OTHER_TYPE,
              question_detail(result.written, personality).c_str()) != RADIO_ANSWER_YES) {
        refusal = RADIO_OTHER_TYPE;
        detail = both_named(result.written, personality);
      }
      break;
    case BUILD_RADIO_OTHER_RANGE:
      if (ask(run, RADIO_ASK_OTHER_RANGE, BUILD_TEXT_OTHER_RANGE,
              question_detail(result.written, personality).c_str()) != RADIO_ANSWER_YES) {
        refusal = RADIO_OTHER_RANGE;
        detail = both_named(result.written, personality);
      }
      break;
    default: break;
  }
  BuildContext ctx;
  build_context_init(ctx);
  if (refusal == RADIO_OK && !build_check_personality(personality, ctx)) {
    refusal = RADIO_NOT_BUILT;
    detail = ctx.message;
  }
  const bool changes = writes_changes(run);
  if (refusal == RADIO_OK && changes) {
    // Over the memory just read: what the build leaves stays as the radio
    // holds it, and the build says which bits those are.
    phase(run, RADIO_PHASE_BUILD_OPTIONS);
    phase(run, RADIO_PHASE_BUILD_CHANNELS);
    phase(run, RADIO_PHASE_BUILD_NAMES);
    result.has_carried = build_over_read(personality, result.before, run.options.pst_set,
                                         result.written, result.carried, ctx);
    if (!result.has_carried) {
      refusal = RADIO_NOT_BUILT;
      detail = ctx.message;
    } else if (link_stopped(port.hooks)) {
      refusal = RADIO_STOPPED_UNWRITTEN;
    }
  } else if (refusal == RADIO_OK) {
    phase(run, RADIO_PHASE_BUILD_OPTIONS);
    build_option_data(personality, result.written, run.options.pst_set);
    phase(run, RADIO_PHASE_BUILD_CHANNELS);
    build_channel_data(personality, result.written, ctx);
    phase(run, RADIO_PHASE_BUILD_NAMES);
    build_name_data(personality, result.written);
    if (link_stopped(port.hooks)) refusal = RADIO_STOPPED_UNWRITTEN;
  }
  if (refusal != RADIO_OK) {
    link_end(port);
    return end(run, refusal, detail);
  }
  if (!changes) return write_and_verify(port, run);
  const RadioOutcome planned = plan_changes(port, run);
  if (planned != RADIO_OK) return end(run, planned);
  return write_changes_and_prove(port, run);
}

RadioOutcome radio_restore(CommPort& port, RadioRun& run, const uint8_t* image) {
  RadioResult& result = run.result;
  // A restore reads the radio even without a backup: its questions compare
  // the image with what the radio holds.
  run.options.always_read = 1;
  const RadioOutcome kept = radio_keep(port, run);
  if (kept != RADIO_OK) return kept;
  std::memcpy(result.written.bytes, image, IMAGE_SIZE);
  const uint8_t* radio = result.before.bytes;
  struct Doubt {
    bool holds;
    RadioQuestionKind kind;
    const char* question;
    RadioOutcome refusal;
    std::string detail;  // what differs: the question's second line, in the refusal too
  };
  // A write that gave the radio another serial number is in the history:
  // a backup from before it is still this radio's.
  const HistoryPlace history(run.record.place.folder, run.record.place.history_url);
  const bool other_tracking = tracking_differs(image, radio);
  const Doubt doubts[] = {
      {std::memcmp(image + IMAGE_SERIAL_NUMBER, radio + IMAGE_SERIAL_NUMBER,
                   IMAGE_SERIAL_NUMBER_SIZE) != 0 &&
           !history_same_radio(history, history_serial_text(image), history_serial_text(radio)),
       RADIO_ASK_SERIAL, TEXT_DOUBT_SERIAL, RADIO_DOUBT_SERIAL, ""},
      {image[IMAGE_TYPE_RANGE] != radio[IMAGE_TYPE_RANGE], RADIO_ASK_TYPE_RANGE, TEXT_DOUBT_TYPE,
       RADIO_DOUBT_TYPE, ""},
      // An alignment made since the backup (the service program's tracking
      // screen) would be undone, and the channel levels built from it.
      {other_tracking, RADIO_ASK_TRACKING, TEXT_DOUBT_TRACKING, RADIO_DOUBT_TRACKING,
       other_tracking ? tracking_detail(image, result.before) : ""},
      {!checksums_hold(image), RADIO_ASK_CHECKSUMS, TEXT_DOUBT_CHECKSUM, RADIO_DOUBT_CHECKSUM, ""},
  };
  for (const Doubt& doubt : doubts) {
    if (!doubt.holds) continue;
    const RadioAnswer answer =
        ask(run, doubt.kind, doubt.question, doubt.detail.empty() ? nullptr : doubt.detail.c_str());
    if (answer != RADIO_ANSWER_YES) {
      if (result.awake) link_end(port);
      return end(run, doubt.refusal, refusal_detail(doubt.detail, answer == RADIO_ANSWER_NO_FORCE));
    }
  }
  // Only the frames that differ from the read, which is the backup: every
  // byte is the image's, nothing is carried over to confirm. The questions
  // above took the type and serial number from that read, which was
  // accepted; the prepare's reads would only repeat it.
  if (writes_changes(run) && run.record.place.enabled) {
    const RadioOutcome planned = plan_changes(port, run);
    if (planned != RADIO_OK) return end(run, planned);
    return write_changes_and_prove(port, run);
  }
  // The whole image (--full, no backup): it goes as it is, what the
  // prepare reads is not used.
  const RadioOutcome prepared = prepare(port, run, result.readback.bytes);
  if (prepared != RADIO_OK) return end(run, prepared);
  return write_and_verify(port, run);
}

std::string radio_port_failure(const SettingsPort& where, const CommPort& port, int com_number) {
  if (where.device[0] == '\0')
    return "COM" + std::to_string(com_number) + ": its device path is too long";
  return std::string(where.name) + ": " + port.error;
}

RadioOutcome radio_compare(CommPort& port, RadioRun& run, const PersonalityFile& personality,
                           std::vector<Change>* changes) {
  run.recorded = 1;
  run.options.always_read = 1;
  run.options.one_handshake = 0;
  const RadioOutcome kept = radio_keep(port, run);
  if (kept != RADIO_OK) return kept;
  return radio_compare_read(run, personality, changes);
}

RadioOutcome radio_compare_read(RadioRun& run, const PersonalityFile& personality,
                                std::vector<Change>* changes) {
  RadioResult& result = run.result;
  run.recorded = 1;
  std::string refusal;
  const int frames = compare_write_preview(result.before, personality, run.options.pst_set,
                                           &result.written, *changes, &refusal);
  if (frames < 0)
    return end(run, build_has_tracking_data(result.before) ? RADIO_NOT_BUILT : RADIO_NO_TRACKING,
               refusal);
  if (changes->empty() && frames == 0) return end(run, RADIO_HOLDS_PLAN);
  const size_t n = changes->size();
  return end(run, RADIO_WOULD_CHANGE,
             std::to_string(n) + (n == 1 ? " value" : " values") + " (" + std::to_string(frames) +
                 " of " + std::to_string(FRAMES) + " frames)");
}

const char* radio_backup(const RadioRun& run) {
  return run.record.saved.path[0] != '\0' ? run.record.saved.path : nullptr;
}

std::string radio_line(const RadioRun& run) {
  return radio_outcome_line(run.result.outcome, run.who, run.result.detail, radio_backup(run),
                            run.record.row.port.c_str());
}

int radio_finish(RadioRun& run, const std::string& outcome, std::string* message) {
  if (!run.recorded) return 1;
  run.recorded = 0;
  OperationRecord& record = run.record;
  if (run.who == RADIO_BY_READ)
    return record_finish(&record, record.have_before ? record.before : nullptr, outcome.c_str(),
                         "unchanged (read only)", message);
  const RecordEnd how = radio_outcome_row(run.result.outcome).end;
  return record_finish(&record, record_end_after(record, how, run.result.written.bytes),
                       outcome.c_str(), record_end_state(record, how), message);
}
