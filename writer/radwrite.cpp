// radwrite personality-file: builds the radio's memory from a personality
// file around the radio's own type byte and tracking data, writes it into
// the radio and reads it back to verify it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "data/image.h"
#include "data/personality.h"
#include "data/settings.h"
#include "link/comm.h"
#include "link/link.h"
#include "link/transfer.h"
#include "platform/cleanup.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/term.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "text/text.h"
#include "writer/build.h"
#include "writer/keep.h"

namespace {

constexpr int EXIT_STATUS = 1;         // in every case, success or failure
constexpr int PST_SETTING_MAX = 25;    // characters of TQ_PST kept
constexpr int VERIFY_SKIP_PAUSE_CS = 30;
constexpr int PROGRESS_CELLS = 30;
constexpr int PROGRESS_PERIOD_CS = 25;  // at most four redraws a second

constexpr const char* TEXT_NO_FILE = "File does not exist. Cannot continue";
constexpr const char* TEXT_UNREADABLE = "Cannot read the personality file. Cannot continue";
constexpr const char* TEXT_SHORT = "Personality file is too short. Cannot continue";
constexpr const char* TEXT_TEXT_ERRORS = "The personality text has errors. Cannot continue";
constexpr const char* TEXT_BUILD_OPTIONS = "Building option data";
constexpr const char* TEXT_BUILD_CHANNELS = "Building channel data";
constexpr const char* TEXT_BUILD_NAMES = "Building name data";
constexpr const char* TEXT_WRITING = "Writing personality to radio";
constexpr const char* TEXT_VERIFYING = "Verifying write";
constexpr const char* TEXT_VERIFY_FAILED = "Verify Failed";
constexpr const char* TEXT_READING = "Reading radio personality.";

PersonalityFile personality_buffer;
PersonalitySource personality_source;  // which form the file was, and a text's findings
RadioImage image_buffer;
RadioImage readback_buffer;
char pst_setting[PST_SETTING_MAX + 1];
KeepEnd run_end = KEEP_UNCHANGED;  // what the radio holds, for the history

struct Progress {
    const char* status;  // line 1 of the stand-by box
    int shown_percent;   // percentage last drawn, -1 before the first
    int64_t shown_at;    // when, in hundredths
};

// Shows how far a transfer is on the stand-by box's free row whenever the
// percentage changes, at most four times a second (and at the end). Nothing
// in line mode, where each box is a line of its own.
void show_progress(int done, int expected, void* context)
{
    if (term_backend() == TERM_LINE || !term_is_open() || expected <= 0)
        return;
    Progress& progress = *static_cast<Progress*>(context);
    int percent = int(long(done) * 100 / expected);
    int64_t now = clock_hundredths();
    if (percent == progress.shown_percent)
        return;
    if (done != expected && progress.shown_percent >= 0 && now - progress.shown_at < PROGRESS_PERIOD_CS)
        return;
    progress.shown_percent = percent;
    progress.shown_at = now;
    int cells = int(long(done) * PROGRESS_CELLS / expected);
    char bar[PROGRESS_CELLS + 8];
    int n = 0;
    for (int i = 0; i < PROGRESS_CELLS; i++)
        bar[n++] = i < cells ? '\xDB' : '\xB0';
    std::snprintf(bar + n, sizeof bar - n, " %3d%%", percent);
    message_box(MSG_ATTRIBUTE, progress.status, MSG_STANDBY, bar);
}

void status(const char* text)
{
    message_box(MSG_ATTRIBUTE, text, MSG_STANDBY, nullptr);
}

// Shows a question about overwriting the radio and reads one key: 1 for
// 'Y' or 'y', 0 for any other key.
int overwrite_confirmed(const char* question)
{
    message_box(MSG_ATTRIBUTE, question, MSG_CHOICE, nullptr);
    int key = key_read();
    return key == 'Y' || key == 'y';
}

// The radio check on the prepared image. Returns 1 to go on; 0 with the
// reason in `why` to stop.
int radio_check(const char** why)
{
    switch (build_radio_check(image_buffer, personality_buffer)) {
    case BUILD_RADIO_NO_TRACKING:
        message_box(MSG_ATTRIBUTE, BUILD_TEXT_NO_TRACKING, MSG_WAIT, nullptr);
        *why = "the radio has no tracking data";
        return 0;
    case BUILD_RADIO_OTHER_TYPE:
        *why = "the radio is of another type";
        return overwrite_confirmed(BUILD_TEXT_OTHER_TYPE);
    case BUILD_RADIO_OTHER_RANGE:
        *why = "the radio is on another frequency range";
        return overwrite_confirmed(BUILD_TEXT_OTHER_RANGE);
    default:
        return 1;
    }
}

// How far the radio was changed, for the outcome line of an interrupted run.
enum { PHASE_UNTOUCHED, PHASE_WRITING, PHASE_WRITTEN };
volatile sig_atomic_t write_phase = PHASE_UNTOUCHED;

// Clean-up entry: the outcome line when a signal ends the program.
void say_interrupted(void*)
{
    if (cleanup_signal() == 0) return;
    const char* text = write_phase == PHASE_UNTOUCHED
                           ? "radwrite: interrupted; nothing written\n"
                       : write_phase == PHASE_WRITING
                           ? "radwrite: interrupted while writing; the radio's memory is incomplete: write the file again\n"
                           : "radwrite: interrupted after the write; the radio was not verified\n";
    ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    keep_say_interrupted(write_phase != PHASE_UNTOUCHED);
    (void)ignored;
}

// Loads the personality, a binary file or its text form, read-only. Returns
// 1 when all 14060 bytes were read or the text imported; 0 after its error
// box, with the outcome line in `outcome`.
int load_personality(const char* path, char* outcome, size_t size)
{
    struct stat info;
    const bool exists = path[0] != 0 && stat(path, &info) == 0;
    const bool directory = exists && S_ISDIR(info.st_mode);
    if (!exists || directory) {
        message_box(MSG_ATTRIBUTE, TEXT_NO_FILE, MSG_WAIT, nullptr);
        if (path[0] == 0)
            std::snprintf(outcome, size, "no personality file named (usage: radwrite personality-file)");
        else if (directory)
            std::snprintf(outcome, size, "%s is a directory, not a personality file; nothing written", path);
        else
            std::snprintf(outcome, size, "%s does not exist; nothing written", path);
        return 0;
    }
    if (!personality_source_load(path, personality_buffer, personality_source)) {
        if (personality_source.is_text) {
            char line2[64];
            std::snprintf(line2, sizeof line2, "%d error(s), listed when the screen closes",
                          personality_source.result.errors);
            message_box(MSG_ATTRIBUTE, TEXT_TEXT_ERRORS, MSG_WAIT, line2);
            std::snprintf(outcome, size, "%d error(s) in the personality text; nothing written",
                          personality_source.result.errors);
            return 0;
        }
        const char* reason = errno == EINVAL ? "not a regular file" : std::strerror(errno);
        message_box(MSG_ATTRIBUTE, TEXT_UNREADABLE, MSG_WAIT, reason);
        std::snprintf(outcome, size, "cannot read %s: %s; nothing written", path, reason);
        return 0;
    }
    const long got = personality_source.bytes_read;
    if (!personality_source.is_text && got < PERS_SIZE) {
        char line2[64];
        std::snprintf(line2, sizeof line2, "%ld of %d bytes", got, PERS_SIZE);
        message_box(MSG_ATTRIBUTE, TEXT_SHORT, MSG_WAIT, line2);
        std::snprintf(outcome, size, "%s holds %ld of %d bytes; nothing written", path, got, PERS_SIZE);
        return 0;
    }
    return 1;
}

// The findings of a personality text, as compilers print them, once the
// screen is closed.
void print_text_messages(const char* path)
{
    for (const TextMessage& m : personality_source.result.messages)
        std::fprintf(stderr, "%s\n", text_message_line(path, m).c_str());
}

// Everything from the open port to "G9"; the port is open on entry and is
// closed by the caller. Returns the outcome line.
void program_radio(int port_index, BuildContext& ctx, char* outcome, size_t size)
{
    // First the radio's whole memory is read and kept; a restore then asks
    // before an image that does not fit the radio.
    Progress reading = {TEXT_READING, -1, 0};
    if (!keep_before_write(port_index, show_progress, &reading, outcome, size))
        return;
    const bool restore = keep.image_path != nullptr;
    if (restore && !keep_restore_confirmed(image_buffer.bytes, outcome, size))
        return;

    // A restore writes its image as it is: the prepared bytes are not used.
    uint8_t* prepared = restore ? readback_buffer.bytes : image_buffer.bytes;
    if (transfer_prepare(prepared, IMAGE_SIZE, LINK_FAMILY_TQ, port_index) <= 0) {
        std::snprintf(outcome, size,
                      !transfer_answered ? "no answer from the radio; nothing written"
                      : transfer_check.corrupt
                          ? "the radio's type and tracking data read differently each time (the line corrupts "
                            "data); nothing written"
                          : "the radio's type and tracking data could not be read; nothing written");
        return;
    }

    const char* why = nullptr;
    if (!restore && !radio_check(&why)) {
        std::snprintf(outcome, size, "refused: %s; nothing written", why);
        link_end(port_index);
        return;
    }

    if (!restore) {
        status(TEXT_BUILD_OPTIONS);
        build_option_data(personality_buffer, image_buffer, pst_setting[0] != 0);
        status(TEXT_BUILD_CHANNELS);
        build_channel_data(personality_buffer, image_buffer, ctx);
        status(TEXT_BUILD_NAMES);
        build_name_data(personality_buffer, image_buffer);
    }

    status(TEXT_WRITING);
    write_phase = PHASE_WRITING;
    run_end = KEEP_PARTLY;
    Progress progress = {TEXT_WRITING, -1, 0};
    link_set_progress(show_progress, &progress);
    int written = link_write_image(image_buffer.bytes, IMAGE_SIZE, port_index, LINK_FAMILY_TQ);
    link_set_progress(nullptr, nullptr);
    if (written <= 0) {
        std::snprintf(outcome, size,
                      "partly written: the line stopped taking frames after frame %d of %d; the radio's "
                      "memory is incomplete: write the file again",
                      link_frames_sent, IMAGE_SIZE / LINK_WRITE_BLOCK);
        link_end(port_index);
        return;
    }

    write_phase = PHASE_WRITTEN;
    if (skip_verify) {
        run_end = KEEP_UNVERIFIED;
        comm_delay(VERIFY_SKIP_PAUSE_CS);
        std::snprintf(outcome, size, "written to the radio; verify skipped (zantq.ovr)");
    } else {
        status(TEXT_VERIFYING);
        progress = {TEXT_VERIFYING, -1, 0};
        link_set_progress(show_progress, &progress);
        int same = link_verify_image(image_buffer.bytes, readback_buffer.bytes, IMAGE_SIZE, port_index,
                                     LINK_FAMILY_TQ);
        link_set_progress(nullptr, nullptr);
        run_end = same == 1 ? KEEP_VERIFIED : same == 0 ? KEEP_DIFFERS : KEEP_UNREAD;
        if (same == 1) {
            std::snprintf(outcome, size, "written to the radio and verified");
        } else {
            message_box(MSG_ATTRIBUTE, TEXT_VERIFY_FAILED, MSG_WAIT, nullptr);
            const bool tracking_changed =
                same == 0 && std::memcmp(readback_buffer.bytes + IMAGE_TRACKING, image_buffer.bytes + IMAGE_TRACKING,
                                         IMAGE_TRACKING_SIZE) != 0;
            std::snprintf(outcome, size, "%s",
                          same != 0 ? (transfer_check.corrupt
                                           ? "written, not verified: the read-back differed each time (the line "
                                             "corrupts data)"
                                           : "written, not verified: the read-back failed (the radio stopped "
                                             "answering, or the line garbled a character)")
                          : tracking_changed ? "verify failed: the radio's tracking data reads back changed"
                                             : "verify failed: the radio's memory does not read back as written");
        }
    }
    link_end(port_index);
}

}  // namespace

int main(int argc, char** argv)
{
    char usage[128];
    if (!keep_take_options(&argc, argv, usage, sizeof usage)) {
        std::fprintf(stderr, "radwrite: %s; nothing written\n", usage);
        return EXIT_STATUS;
    }
    const char* path = keep.image_path != nullptr ? keep.image_path : argc >= 2 ? argv[1] : "";
    pst_setting[0] = 0;
    if (const char* pst = env_lookup("TQ_PST"))
        std::snprintf(pst_setting, sizeof pst_setting, "%s", pst);

    // A terminal that cannot show the screen (smaller than 80x25, unusable)
    // has had its message on standard error: nothing has been done yet.
    if (!screen_start()) {
        std::fprintf(stderr, "radwrite: the screen cannot be used; nothing written\n");
        return EXIT_STATUS;
    }
    // Stopped by a signal, the outcome line still follows the restored screen.
    cleanup_add(say_interrupted, nullptr);

    char outcome[256];
    std::memset(&image_buffer, 0, sizeof image_buffer);
    personality_clear(personality_buffer);
    if (keep.image_path != nullptr ? !keep_load_image(image_buffer.bytes, outcome, sizeof outcome)
                                   : !load_personality(path, outcome, sizeof outcome)) {
        screen_end();
        print_text_messages(path);
        std::fprintf(stderr, "radwrite: %s\n", outcome);
        return EXIT_STATUS;
    }

    BuildContext ctx;
    build_context_init(ctx);
    if (keep.image_path == nullptr && !build_check_personality(personality_buffer, ctx)) {
        message_box(MSG_ATTRIBUTE, ctx.message, MSG_WAIT, "Cannot continue");
        screen_end();
        std::fprintf(stderr, "radwrite: refused: %s; nothing written\n", ctx.message);
        return EXIT_STATUS;
    }

    char directory[SETTINGS_DIRECTORY_SIZE];
    if (!settings_program_directory(directory, sizeof directory))
        directory[0] = 0;
    settings_load(directory);
    int port = com_port;
    char device[COMM_PATH_SIZE];
    comm_device_path(port, device);
    char keep_warning[BACKUP_MESSAGE_SIZE];
    keep_begin(directory, device, path, keep_warning, sizeof keep_warning);

    if (!comm_open(port)) {
        screen_end();
        std::fprintf(stderr, "radwrite: cannot open COM%d (%s); nothing written\n", port, device);
        return EXIT_STATUS;
    }
    program_radio(port - 1, ctx, outcome, sizeof outcome);
    comm_close(port);
    screen_end();
    print_text_messages(path);
    if (keep_warning[0] != 0)
        std::fprintf(stderr, "radwrite: %s\n", keep_warning);
    keep_finish(run_end, image_buffer.bytes, outcome);
    std::fprintf(stderr, "radwrite: %s: %s\n", path, outcome);
    return EXIT_STATUS;
}
