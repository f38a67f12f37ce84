// The restore of radhistory: which image, what it is, the question, and
// radwrite --image to write it.
#include "programs/radhistory_restore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "backup/history.h"
#include "compare/compare.h"
#include "data/image.h"
#include "platform/cli.h"
#include "platform/store.h"

namespace {

// Limits only what is printed before the question; the image is written whole however many changes
// there are.
constexpr size_t CHANGES_SHOWN = 20;

int all_digits(const std::string& text) {
  // At most 18 digits, so the number always fits a long long and atoll, which cannot report
  // overflow, is fine for it. Longer strings of digits count as serial numbers, and so does text
  // with any other character.
  if (text.empty() || text.size() > 18) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  return 1;
}

// The image to put back and the row it came from; the status to end with
// when there is none (-1 when there is).
int pick(const HistoryPlace& where, const HistoryRestore& restore, HistoryRow* row,
         std::string* sha256, std::string* bytes) {
  std::string error;
  // A target of digits could be either kind of number. It starts out as an operation number unless
  // --serial settled the matter.
  int by_id = !restore.is_serial && all_digits(restore.target);
  if (by_id) {
    HistoryFilter filter;
    filter.serial = restore.target;
    std::vector<HistoryRow> rows;
    // Looks whether the digits are also a known serial number. Take 1042: if no row has that
    // serial, it stays an operation number; if rows have it and operation 1042 exists too, the
    // command stops, since a guess could put the wrong memory into a radio; if only the serial
    // exists, it is taken as the serial.
    if (history_list(where, filter, &rows, &error) && !rows.empty()) {
      HistoryRow ignored;
      if (history_get(where, std::atoll(restore.target.c_str()), &ignored, &error)) {
        std::fprintf(stderr,
                     "radhistory: %s is both an operation number and a serial number; "
                     "give a serial number with --serial\n",
                     restore.target.c_str());
        return CLI_EXIT_USAGE;
      }
      by_id = 0;
    }
  }
  if (!by_id) {
    // history_last_good fills the row, the hash and the bytes together. On failure an empty error
    // text means that no backup qualifies, and other text is the reason the history could not be
    // asked.
    if (history_last_good(where, restore.target, row, sha256, bytes, &error)) return -1;
    if (error.empty())
      std::fprintf(stderr,
                   "radhistory: no backup of a radio with serial %s that was read whole with its "
                   "checksums holding in %s\n",
                   restore.target.c_str(), history_location(where).c_str());
    else
      std::fprintf(stderr, "radhistory: %s\n", error.c_str());
    return CLI_EXIT_FAILED;
  }
  const long long id = std::atoll(restore.target.c_str());
  if (!history_get(where, id, row, &error)) {
    if (error.empty())
      std::fprintf(stderr, "radhistory: no operation %lld in %s\n", id,
                   history_location(where).c_str());
    else
      std::fprintf(stderr, "radhistory: %s\n", error.c_str());
    return CLI_EXIT_FAILED;
  }
  if (row->sha256_before.empty()) {
    std::fprintf(stderr, "radhistory: operation %lld kept no image of the radio\n", id);
    return CLI_EXIT_FAILED;
  }
  // A serial number leads only to images whose checksums held; an operation named by its number
  // has to pass the same test here, or a badly read memory could be written back.
  if (row->before_check != HISTORY_CHECKS_HOLD) {
    std::fprintf(stderr,
                 "radhistory: operation %lld read a radio whose own checksums %s; it is no "
                 "backup to restore\n",
                 id, row->before_check.empty() ? "were not checked" : row->before_check.c_str());
    return CLI_EXIT_REFUSED;
  }
  *sha256 = row->sha256_before;
  // The image is looked up by its hash, not by the row. Returning -1 promises the caller that row,
  // sha256 and bytes are all filled.
  if (history_image(where, *sha256, bytes, &error)) return -1;
  std::fprintf(stderr, "radhistory: %s\n",
               error.empty() ? ("the image of operation " + std::to_string(id) +
                                " is neither in the history nor on this disk")
                                   .c_str()
                             : error.c_str());
  return CLI_EXIT_FAILED;
}

// What the image changes in the radio's memory as the history last knew it
// (the compare's list, the first CHANGES_SHOWN of it).
void show_changes(const HistoryPlace& where, const HistoryRow& picked, const std::string& bytes) {
  // This is advice for the question that follows, so each lookup that fails returns quietly and
  // the restore goes on without the comparison.
  HistoryRow last;
  std::string sha256, held, error;
  if (!history_last_known(where, picked.serial, &last, &sha256, &error)) return;
  const long long id = static_cast<long long>(last.id);
  // The row is known but the memory after it is not, so a comparison with an older state would
  // mislead; the recorded radio state is shown instead.
  if (sha256.empty()) {
    std::printf("What the radio holds since operation %lld is not known (%s).\n", id,
                last.radio_state.c_str());
    return;
  }
  if (!history_image(where, sha256, &held, &error) || held.size() != IMAGE_SIZE) return;
  if (held == bytes) {
    std::printf("The radio held this memory after operation %lld: it changes nothing.\n", id);
    return;
  }
  RadioImage image;
  // One image buffer serves both sides in turn, so the first input has to be built before the
  // second copy overwrites the buffer. The held memory comes first, which makes the list read from
  // now to after the restore.
  CompareInput now, back;
  std::memcpy(image.bytes, held.data(), IMAGE_SIZE);
  compare_input_of_image(image, now);
  std::memcpy(image.bytes, bytes.data(), IMAGE_SIZE);
  compare_input_of_image(image, back);
  std::vector<Change> changes;
  compare_inputs(now, back, changes);
  std::printf("Against the radio's memory after operation %lld it changes:\n", id);
  for (size_t i = 0; i < changes.size() && i < CHANGES_SHOWN; ++i)
    std::printf("  %s\n", compare_line(changes[i]).c_str());
  // With 25 changes the first 20 are listed and this line says 5 more.
  if (changes.size() > CHANGES_SHOWN)
    std::printf("  ... and %zu more\n", changes.size() - CHANGES_SHOWN);
}

void show(const HistoryRow& row, const std::string& sha256) {
  // The picked image may be what the operation found or what it left. It counts as written only
  // when it matches the hash after and not the hash before; if the operation changed nothing, both
  // match and it is described as read.
  const int written = sha256 == row.sha256_after && sha256 != row.sha256_before;
  std::printf("The memory of radio %s as operation %lld %s it:\n",
              row.serial.empty() ? "(no serial)" : row.serial.c_str(),
              static_cast<long long>(row.id), written ? "wrote and verified" : "read");
  std::printf("  %-10s %s\n", "when", row.time.c_str());
  std::printf("  %-10s %s %s\n", "by", row.program.c_str(), row.operation.c_str());
  if (!row.host.empty() || !row.login.empty())
    std::printf("  %-10s %s on %s\n", "who", row.login.empty() ? "-" : row.login.c_str(),
                row.host.empty() ? "-" : row.host.c_str());
  std::printf("  %-10s %s, range %s\n", "radio", row.radio_type.c_str(), row.freq_range.c_str());
  std::printf("  %-10s %s\n", "sha256", sha256.c_str());
  std::fflush(stdout);
}

int asked_yes() {
  std::fprintf(stderr, "Write it to the radio? [y/N] ");
  char answer[16] = "";
  // The end of input counts as no, so a run without anyone to answer writes nothing.
  const int given = std::fgets(answer, sizeof answer, stdin) != nullptr;
  // An answer from a file or a pipe was not echoed: the line ends here.
  if (!given || !isatty(STDIN_FILENO)) std::fprintf(stderr, "\n");
  // Only the first character decides: "y" and "Yes" agree, while an empty line or a leading space
  // does not.
  return given && (answer[0] == 'y' || answer[0] == 'Y');
}

// radwrite --image FILE, beside this program; its exit status.
int run_radwrite(const BackupPlace& place, const char* program_directory, const char* device,
                 const std::string& image) {
  // A full path for execv, which does not search PATH, so the radwrite that runs is the one in
  // this folder.
  const std::string radwrite = std::string(program_directory) + "/radwrite";
  std::vector<std::string> args = {radwrite};
  if (device != nullptr) args.insert(args.end(), {"-p", device});
  args.insert(args.end(), {"--status", "--backup-dir", place.folder, "--image", image});
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not grow or change from here until
  // execv has run.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Writes out buffered text before the fork, so this program's lines appear ahead of radwrite's,
  // and the child has no copy of unwritten text.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("radhistory: radwrite");
    return CLI_EXIT_FAILED;
  }
  if (child == 0) {
    // Returns only when it fails; the lines after it then run in the child. _exit ends the child
    // without running the parent's exit handlers or flushing its streams.
    execv(argv[0], argv.data());
    std::perror(("radhistory: " + radwrite).c_str());
    _exit(CLI_EXIT_FAILED);
  }
  int status = 0;
  // A signal can interrupt the wait, so it is repeated; status is valid only once waitpid has
  // returned the child.
  while (waitpid(child, &status, 0) < 0) {
  }
  // A child ended by a signal has no exit status, so it gets 128 plus the signal's number, as
  // shells do: signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int history_restore_run(const BackupPlace& place, const char* program_directory,
                        const HistoryRestore& restore) {
  const HistoryPlace where(place.folder, place.history_url);
  HistoryRow row;
  std::string sha256, bytes;
  // A status of 0 or more means that pick has already said why there is nothing to restore; -1
  // means go on.
  const int none = pick(where, restore, &row, &sha256, &bytes);
  if (none >= 0) return none;
  show(row, sha256);
  show_changes(where, row, bytes);
  // The question goes to stderr, which is not held back as stdout may be; without the flush it
  // could appear before the details it asks about.
  std::fflush(stdout);
  if (!restore.yes && !asked_yes()) {
    std::fprintf(stderr, "radhistory: nothing written\n");
    return CLI_EXIT_REFUSED;
  }
  // The image as a file on this disk, for radwrite (it may come from
  // another bench's backup).
  const std::string folder = std::string(place.folder) + "/restore";
  // The name is the hash of the contents, so restoring the same image again uses the same file,
  // and different images do not overwrite each other.
  const std::string file = folder + "/" + sha256 + ".img";
  // The file must be stored before radwrite starts, because radwrite is given only its path.
  if (!store_make_folders(folder.c_str()) ||
      !store_file(file.c_str(), bytes.data(), bytes.size())) {
    std::perror(("radhistory: " + file).c_str());
    return CLI_EXIT_FAILED;
  }
  return run_radwrite(place, program_directory, restore.device, file);
}
