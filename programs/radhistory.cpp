// radhistory: the shop's service history. Lists it newest first, shows one
// operation, exports it for audits, checks its chain and restores a radio
// from its last good backup.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "platform/cli.h"
#include "backup/history.h"
#include "data/image.h"
#include "backup/history_text.h"
#include "compare/compare.h"
#include "platform/progdir.h"
#include "programs/radhistory_restore.h"
#include "sheet/job.h"
#include "sheet/save.h"

namespace {

// Shared by parse, the commands and main. A listing or export that finds no rows also ends with
// the failed status, so a script can tell an empty answer from a filled one by the exit status
// alone.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;

// Printed for --help and also handed to cli_usage_error with each usage complaint, so a change in
// what parse accepts belongs here too.
const char USAGE[] =
    "usage: radhistory [--serial S] [--since DATE] [--until DATE] [--backup-dir DIR]\n"
    "       radhistory --show N [--backup-dir DIR]\n"
    "       radhistory export --csv [--serial S] [--since DATE] [--until DATE] [--backup-dir DIR]\n"
    "       radhistory verify [--head HASH] [--backup-dir DIR]\n"
    "       radhistory restore SERIAL|ID [--yes] [-p DEVICE] [--backup-dir DIR]\n"
    "       radhistory sheet N -o OUT.html [--backup-dir DIR]\n"
    "       radhistory diff ID [ID2] [--backup-dir DIR]\n"
    "Lists the operations on radios kept in the service history, newest first.\n"
    "  --serial S        only the radio with serial number S, before or after the operation\n"
    "  --since DATE      only from DATE on (UTC: YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n"
    "  --until DATE      only up to the end of DATE\n"
    "  --show N          every field of operation N\n"
    "  --backup-dir DIR  the history beside the backups in DIR\n"
    "export --csv        every field of every operation, one a line, for a spreadsheet\n"
    "verify              checks that no row was changed or removed; prints the head to keep\n"
    "  --head HASH       ...and that the chain still holds the head kept earlier\n"
    "restore SERIAL|ID   writes back the radio's last good backup (or operation ID's)\n"
    "  --yes             without asking first\n"
    "  -p DEVICE         the serial device of the radio (as radwrite takes it)\n"
    "sheet N -o F        the job sheet of operation N as a page to print (HTML)\n"
    "diff ID             what operation ID changed in the radio, field by field\n"
    "diff ID ID2         the radio as the two operations found it (their backups):\n"
    "                    exit 0 the same, 1 they differ, 2 they cannot be compared\n"
    "The settings file's [history] url = \"postgresql://...\" (or ZANTQ_HISTORY_URL)\n"
    "names a server that the benches share; without it the history is history.sqlite\n"
    "in the backup folder.\n";

// The columns of the listing, in order.
struct ListColumn {
  // Also the least width of the column on a terminal: print_list starts from the title's length
  // and only widens from there.
  const char* title;
  std::string HistoryRow::*field;  // nullptr: the id
};
// Each entry pairs a title with the row member that fills it, so cell and print_list need no code
// of their own per column. Only the serial number and the id get special treatment, both in cell.
const ListColumn LIST_COLUMNS[] = {
    {"ID", nullptr},
    {"TIME (UTC)", &HistoryRow::time},
    {"PROGRAM", &HistoryRow::program},
    {"OPERATION", &HistoryRow::operation},
    {"SERIAL", &HistoryRow::serial},
    {"PORT", &HistoryRow::port},
    {"BENCH", &HistoryRow::host},
    {"OUTCOME", &HistoryRow::outcome},
};
// Taken from the table, here 8, so the width array and the loops in print_list follow when a
// column is added or removed.
constexpr int LIST_COLUMN_COUNT = sizeof LIST_COLUMNS / sizeof LIST_COLUMNS[0];

// The fields of --show, in order.
struct ShowField {
  // Padded to 14 characters by print_row; the longest labels here, such as "sha256 before", have
  // 13, which keeps the values in one column.
  const char* label;
  std::string HistoryRow::*field;
};
// The id and the change list are missing here because they are not plain strings to copy out:
// print_row prints the id before this table and the changes after it.
const ShowField SHOW_FIELDS[] = {
    {"time", &HistoryRow::time},
    {"program", &HistoryRow::program},
    {"operation", &HistoryRow::operation},
    {"port", &HistoryRow::port},
    {"serial", &HistoryRow::serial},
    {"serial after", &HistoryRow::serial_after},
    {"radio type", &HistoryRow::radio_type},
    {"range", &HistoryRow::freq_range},
    {"sha256 before", &HistoryRow::sha256_before},
    {"its checksums", &HistoryRow::before_check},
    {"sha256 after", &HistoryRow::sha256_after},
    {"backup", &HistoryRow::backup},
    {"source", &HistoryRow::source},
    {"outcome", &HistoryRow::outcome},
    {"radio state", &HistoryRow::radio_state},
    {"login", &HistoryRow::login},
    {"bench", &HistoryRow::host},
    {"version", &HistoryRow::version},
    {"operation id", &HistoryRow::uid},
    {"row before", &HistoryRow::prev_hash},
    {"row hash", &HistoryRow::hash},
};

// A cell of the listing: a serial number that the operation changed as
// "BEFORE -> AFTER"; control characters escaped.
std::string cell(const HistoryRow& row, const ListColumn& column) {
  // The id is a number, not a string member, and a null member pointer must not be applied to the
  // row, so this case has to leave first.
  if (column.field == nullptr) return std::to_string(row.id);
  std::string text = row.*column.field;
  // The arrow appears only when the serial after the operation is known and differs. With "100"
  // before and "200" after the cell reads "100 -> 200"; with nothing before it reads "- -> 200";
  // with "100" on both sides it stays "100".
  if (column.field == &HistoryRow::serial && !row.serial_after.empty() &&
      row.serial_after != row.serial)
    text = (text.empty() ? "-" : text) + " -> " + row.serial_after;
  // An empty value becomes "-", so that every column holds something and the columns of a piped
  // row can be told apart. Other text is escaped, so a tab or line break inside a value cannot
  // split a row.
  return text.empty() ? "-" : history_tsv_cell(text);
}

// Tab-separated rows to a pipe; a title line and aligned columns on a
// terminal.
void print_list(const std::vector<HistoryRow>& rows, int aligned) {
  // Widths are counted on the finished text of cell, after escaping and after the arrow is added,
  // because that same text is printed below. A column titled "PORT" whose longest cell has 12
  // characters gets width 12; one with only "-" cells keeps 4.
  size_t width[LIST_COLUMN_COUNT];
  for (int c = 0; c < LIST_COLUMN_COUNT; ++c) {
    width[c] = std::strlen(LIST_COLUMNS[c].title);
    for (const HistoryRow& row : rows)
      width[c] = std::max(width[c], cell(row, LIST_COLUMNS[c]).size());
  }
  // The title line is for people only. A pipe gets rows alone, so a script reading them has no
  // first line to skip.
  if (aligned) {
    // Stops before the last column, which is printed without padding so that lines carry no
    // trailing spaces.
    for (int c = 0; c + 1 < LIST_COLUMN_COUNT; ++c)
      std::printf("%-*s  ", static_cast<int>(width[c]), LIST_COLUMNS[c].title);
    std::printf("%s\n", LIST_COLUMNS[LIST_COLUMN_COUNT - 1].title);
  }
  for (const HistoryRow& row : rows) {
    for (int c = 0; c < LIST_COLUMN_COUNT; ++c) {
      // The text is built a second time here instead of being kept from the width pass; cell
      // depends only on the row and the column, so both passes see the same string.
      const std::string text = cell(row, LIST_COLUMNS[c]);
      if (c + 1 == LIST_COLUMN_COUNT)
        std::printf("%s\n", text.c_str());
      else if (aligned)
        std::printf("%-*s  ", static_cast<int>(width[c]), text.c_str());
      else
        std::printf("%s\t", text.c_str());
    }
  }
}

// Prints one row for --show as a label and a value per line. Empty values show as "-", so a field
// that was not recorded is still visible as such.
void print_row(const HistoryRow& row) {
  std::printf("%-14s %lld\n", "id", static_cast<long long>(row.id));
  for (const ShowField& f : SHOW_FIELDS) {
    const std::string& text = row.*f.field;
    std::printf("%-14s %s\n", f.label, text.empty() ? "-" : history_tsv_cell(text).c_str());
  }
  // The row keeps its changes as one string, which has to be parsed back into entries before they
  // can be counted and worded. Three entries print as "3:" on the label's line with three indented
  // lines below it; none print as "-".
  const std::vector<Change> changes = compare_parse_change_list(row.changes);
  std::printf("%-14s %s\n", "changes",
              changes.empty() ? "-" : (std::to_string(changes.size()) + ":").c_str());
  for (const Change& change : changes) std::printf("  %s\n", compare_line(change).c_str());
}

// DATE as a prefix of the stored times: "YYYY-MM-DD", optionally followed
// by "THH:MM" or "THH:MM:SS" (a space for the T is taken too). 0 when it is
// not one.
int since_prefix(const char* text, std::string* out) {
  // One character per position of the longest form: d stands for a digit, T for the separator, and
  // the dashes and colons for themselves. Shorter forms are checked against the start of the same
  // pattern.
  static const char PATTERN[] = "dddd-dd-ddTdd:dd:dd";
  const size_t length = std::strlen(text);
  // The three lengths are a date (10), a date with hours and minutes (16) and one with seconds
  // (19). Text of another length is refused here, which also keeps the index below inside the 19
  // characters of the pattern.
  if (length != 10 && length != 16 && length != 19) return 0;
  std::string prefix(text);
  for (size_t i = 0; i < length; ++i) {
    // The nested choice yields true when the character does not match. Digits are compared by
    // range, so the result does not depend on the locale.
    const char want = PATTERN[i];
    if (want == 'd'   ? (text[i] < '0' || text[i] > '9')
        : want == 'T' ? (text[i] != 'T' && text[i] != ' ')
                      : text[i] != want)
      return 0;
  }
  // A space is taken on input but turned into T, so "YYYY-MM-DD 08:30" comes out as
  // "YYYY-MM-DDT08:30" and compares as text with the stored times. Position 10 exists only in the
  // longer forms.
  if (length > 10) prefix[10] = 'T';
  *out = prefix;
  // The result is written only after every character has passed, so a refused date leaves the
  // caller's string as it was.
  return 1;
}

// The operation number of `text`, or -1 when it is not one.
long long operation_number(const char* text) {
  // strtoll reports overflow only through errno, which must be cleared first because a success
  // does not reset it. An unmoved end pointer means no digits were found, and a character left at
  // the end means trailing text. So "12" gives 12, while "", "12x" and "0" give -1.
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text, &end, 10);
  return errno != 0 || end == text || *end != '\0' || n < 1 ? -1 : n;
}

// The row with `id`, or 0 after saying why.
int get_row(const HistoryPlace& where, long long id, HistoryRow* row) {
  // history_get returns 0 both for a missing row and for a history it could not read. An error
  // text left empty is what tells the first from the second, and the message follows it.
  std::string error;
  if (history_get(where, id, row, &error)) return 1;
  if (error.empty())
    std::fprintf(stderr, "radhistory: no operation %lld in %s\n", id,
                 history_location(where).c_str());
  else
    std::fprintf(stderr, "radhistory: %s\n", error.c_str());
  // The reason is already on stderr, so callers only choose the exit status: job_sheet and list
  // take EXIT_FAILED, do_diff takes EXIT_TROUBLE.
  return 0;
}

// radhistory sheet N -o F: the job sheet of one row.
int job_sheet(const HistoryPlace& where, long long id, const char* output) {
  // The row is fetched before the page is built or the output saved, so an unknown operation
  // number leaves the output file untouched.
  HistoryRow row;
  if (!get_row(where, id, &row)) return EXIT_FAILED;
  time_t now = time(nullptr);
  char printed[16] = "";
  struct tm local;
  // The printing day is in the bench's local time, unlike the times in the listing, which are UTC.
  // If the local time cannot be had, the string stays empty and the sheet is made without it.
  if (localtime_r(&now, &local)) strftime(printed, sizeof printed, "%Y-%m-%d", &local);
  std::string page, message;
  sheet_job(page, row, printed);
  // The page is complete in memory before it is saved; the message filled in by sheet_save is the
  // reason shown when saving fails.
  if (!sheet_save(output, SHEET_PAGE, page, &message)) {
    std::fprintf(stderr, "radhistory: %s\n", message.c_str());
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

// The exit statuses of diff with two operations. Here 1 is an answer, not a failure, so do_diff
// reports its own failures as 2; otherwise a script could not tell two different radios from a
// comparison that never took place.
constexpr int EXIT_DIFFERENT = 1;
constexpr int EXIT_TROUBLE = 2;

// The memory an operation found (its backup): from the history, else from
// the backup file on this disk.
int backup_of(const HistoryPlace& where, const HistoryRow& row, RadioImage* image) {
  const long long id = static_cast<long long>(row.id);
  std::string bytes, error;
  // With neither a hash nor a backup name there is nothing to look up, and this gets its own
  // message instead of the one about a backup that cannot be found.
  if (row.sha256_before.empty() && row.backup.empty()) {
    std::fprintf(stderr, "radhistory: operation %lld kept no backup\n", id);
    return 0;
  }
  // The size is part of the test because the copy below takes exactly IMAGE_SIZE bytes; a shorter
  // string would be read past its end.
  if (!history_image(where, row.sha256_before, &bytes, &error) || bytes.size() != IMAGE_SIZE) {
    if (!error.empty())
      std::fprintf(stderr, "radhistory: %s\n", error.c_str());
    else
      std::fprintf(stderr,
                   "radhistory: the backup of operation %lld is neither in the history nor on "
                   "this disk (%s)\n",
                   id, row.backup.empty() ? "-" : row.backup.c_str());
    return 0;
  }
  // The image is written only on success. On each failure above the caller's image keeps its
  // former contents and must not be used.
  std::memcpy(image->bytes, bytes.data(), IMAGE_SIZE);
  return 1;
}

// diff ID: the change list the operation's row keeps. diff ID ID2: the
// backups of the two compared.
int do_diff(const HistoryPlace& where, long long first, long long second) {
  HistoryRow a;
  if (!get_row(where, first, &a)) return EXIT_TROUBLE;
  // The second number is 0 when only one was given; operation_number never yields 0, so 0 cannot
  // be mistaken for a real operation.
  if (second <= 0) {
    // An empty list has two meanings. Only when the hash after is known and equals the hash before
    // did the operation leave the memory as it was; an unknown or different hash means that no
    // list was kept.
    if (a.changes.empty()) {
      std::printf("operation %lld: %s\n", first,
                  a.sha256_after.empty() || a.sha256_after != a.sha256_before
                      ? "no change list kept (not a write, or what the radio holds after it is "
                        "not known)"
                      : "nothing changed");
      return EXIT_OK;
    }
    for (const Change& change : compare_parse_change_list(a.changes))
      std::printf("%s\n", compare_line(change).c_str());
    // With one ID the status is 0 whether or not changes were printed: this form reports a record
    // and compares nothing.
    return EXIT_OK;
  }
  HistoryRow b;
  if (!get_row(where, second, &b)) return EXIT_TROUBLE;
  // Static keeps the two images off the stack. They hold no state between calls that matters,
  // since backup_of fills each one whole before it is used.
  static RadioImage before, after;
  // The first missing backup ends the work, so the second operation is not looked up when the
  // first one has no image.
  if (!backup_of(where, a, &before) || !backup_of(where, b, &after)) return EXIT_TROUBLE;
  // Both images go through the same conversion before they are compared, which lets the result be
  // worded by compare_line, as the stored change lists are. The operations are compared in the
  // order given on the command line, not by age.
  CompareInput in_a, in_b;
  compare_input_of_image(before, in_a);
  compare_input_of_image(after, in_b);
  std::vector<Change> changes;
  compare_inputs(in_a, in_b, changes);
  for (const Change& change : changes) std::printf("%s\n", compare_line(change).c_str());
  return changes.empty() ? EXIT_OK : EXIT_DIFFERENT;
}

int usage_error(const char* what, const char* value) {
  // The reason is held in a named string because its c_str pointer has to stay valid during the
  // call. The value is added after a colon; a null value leaves the words alone.
  const std::string reason =
      std::string(what) + (value ? std::string(": ") + value : std::string());
  return cli_usage_error("radhistory", USAGE, reason.c_str());
}

// What the command line asks for.
struct Request {
  // Also "diff" and "sheet". The word stays text, and main compares it; an empty string or
  // "export" ends up in list.
  std::string command;  // "", "export", "verify", "restore"
  HistoryFilter filter;
  // Stays -1 unless --show is given. A parsed number is at least 1, so tests for "greater than 0"
  // mean that it was asked for.
  long long show = -1;
  int csv = 0;
  // Empty when --head was not given; print_verdict then leaves out the check against a kept head.
  std::string head;
  HistoryRestore restore;
  long long sheet = -1;
  const char* output = nullptr;
  // diff[1] stays 0 for the form with one operation, which is how do_diff tells the two forms
  // apart.
  long long diff[2] = {0, 0};
  CliBackup backup;  // --backup-dir DIR, --no-backup
};

// Codes for long options without a letter. They start at CLI_OPTION because they share one switch
// with the letters and with the shared CLI codes, and two equal values would make one option act
// as another.
enum { OPTION_UNTIL = CLI_OPTION, OPTION_CSV, OPTION_HEAD, OPTION_YES };

// Parses the command line; -1 to go on, else the status to end with.
int parse(int argc, char** argv, Request* request) {
  // The last value in each line is what the switch below receives. The letters s, d and n serve
  // only as such codes: the short option string names h, p and o alone. --output and --port are
  // the long names of -o and -p.
  static const option LONG_OPTIONS[] = {{"serial", required_argument, nullptr, 's'},
                                        {"since", required_argument, nullptr, 'd'},
                                        {"until", required_argument, nullptr, OPTION_UNTIL},
                                        {"show", required_argument, nullptr, 'n'},
                                        {"csv", no_argument, nullptr, OPTION_CSV},
                                        {"head", required_argument, nullptr, OPTION_HEAD},
                                        {"yes", no_argument, nullptr, OPTION_YES},
                                        {"output", required_argument, nullptr, 'o'},
                                        {"port", required_argument, nullptr, 'p'},
                                        {"backup-dir", required_argument, nullptr, CLI_BACKUP_DIR},
                                        {"no-backup", no_argument, nullptr, CLI_NO_BACKUP},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, CLI_VERSION},
                                        {nullptr, 0, nullptr, 0}};
  HistoryFilter& filter = request->filter;
  int c;
  const char* argument = nullptr;
  // Remembers that --serial was given at all, even with an empty value, which filter.serial by
  // itself could not show.
  int serial_given = 0;
  while ((c = cli_next(argc, argv, "radhistory", "hp:o:", LONG_OPTIONS, &argument)) != -1) {
    const char* error = nullptr;
    // The shared backup options are offered first: below 0 is an error, above 0 means the option
    // was used up, and 0 leaves it to the switch.
    const int taken = cli_take_backup(c, argument, &request->backup, &error);
    if (taken < 0) return usage_error(error, nullptr);
    if (taken > 0) continue;
    switch (c) {
      case 's':
        filter.serial = argument;
        serial_given = 1;
        break;
      case 'd':
        if (!since_prefix(argument, &filter.since))
          return usage_error("not a date (YYYY-MM-DD)", argument);
        break;
      case OPTION_UNTIL:
        // Only the prefix is kept, so a date without a time stays 10 characters long when it goes
        // into the filter.
        if (!since_prefix(argument, &filter.until))
          return usage_error("not a date (YYYY-MM-DD)", argument);
        break;
      case 'n':
        request->show = operation_number(argument);
        if (request->show < 0) return usage_error("--show takes an operation number", argument);
        break;
      case OPTION_CSV: request->csv = 1; break;
      case OPTION_HEAD: request->head = argument; break;
      case OPTION_YES: request->restore.yes = 1; break;
      case 'p': request->restore.device = argument; break;
      case 'o': request->output = argument; break;
      case 'h': return cli_help(USAGE);
      case CLI_VERSION: return cli_version("radhistory");
      default:  // reported by cli_next
        return cli_usage_error("radhistory", USAGE, nullptr);
    }
  }
  // Index of the first operand. From here on next marks the first operand not yet used; each
  // command moves it past its own, and the check after the commands refuses what is left.
  int next = cli_operands();
  if (next < argc) request->command = argv[next++];
  const std::string& command = request->command;
  if (command == "restore") {
    // Exactly one way of naming the radio is taken: --serial without an operand, or an operand
    // without --serial. With --serial the target is marked as a serial number, so pick will not
    // read a number such as 1042 as an operation.
    if (serial_given && next == argc) {
      request->restore.target = filter.serial;
      request->restore.is_serial = 1;
    } else if (next < argc && !serial_given) {
      request->restore.target = argv[next++];
    } else {
      return usage_error("restore takes one serial number or operation number", nullptr);
    }
  } else if (command == "diff") {
    // The count is checked before the loop, because request->diff has room for two numbers.
    const int ids = argc - next;
    if (ids < 1 || ids > 2) return usage_error("diff takes one or two operation numbers", nullptr);
    for (int i = 0; i < ids; i++) {
      request->diff[i] = operation_number(argv[next + i]);
      if (request->diff[i] < 0) return usage_error("not an operation number", argv[next + i]);
    }
    next += ids;
  } else if (command == "sheet") {
    if (argc - next != 1) return usage_error("sheet takes one operation number", nullptr);
    request->sheet = operation_number(argv[next]);
    if (request->sheet < 0) return usage_error("sheet takes an operation number", argv[next]);
    ++next;
    // The page has no default place to go; without this check a null output would reach
    // sheet_save.
    if (request->output == nullptr)
      return usage_error("sheet writes a page: give -o OUT.html", nullptr);
  } else if (!command.empty() && command != "export" && command != "verify") {
    return usage_error("unknown command", command.c_str());
  }
  // Catches operands that no command used, such as the 5 in "verify 5" or a second target after
  // restore.
  if (next != argc) return usage_error("unexpected argument", argv[next]);
  if (request->output != nullptr && command != "sheet")
    return usage_error("-o goes with sheet", nullptr);
  // From here on options are checked against the command. This waits until the whole line is read,
  // because options may stand before the command word. A bare --show counts as a listing here,
  // since its command is empty.
  const int listing = command.empty() || command == "export";
  // Both sides are 0 or 1, so they differ in two cases: --csv without export, and export without
  // --csv. Export names its format openly and is refused without it.
  if (request->csv != (command == "export"))
    return usage_error(request->csv ? "--csv goes with export" : "export takes --csv", nullptr);
  if (!request->head.empty() && command != "verify")
    return usage_error("--head goes with verify", nullptr);
  if ((request->restore.yes || request->restore.device != nullptr) && command != "restore")
    return usage_error("--yes and -p go with restore", nullptr);
  // Checked ahead of the general rule below so that diff gets a message naming its own case.
  if (command == "diff" && (request->show > 0 || serial_given || !filter.since.empty() ||
                            !filter.until.empty()))
    return usage_error("diff takes no --show, --serial, --since or --until", nullptr);
  // Restore is let through with --serial because there it names the radio to restore and does not
  // filter a list. The date limits are refused for restore too.
  if (!listing &&
      (!filter.since.empty() || !filter.until.empty() || (serial_given && command != "restore")))
    return usage_error("--serial, --since and --until go with a listing or export", nullptr);
  if (request->show > 0 && !command.empty()) return usage_error("--show goes alone", nullptr);
  return -1;
}

// Turns the result of history_verify into words and a status. The findings go to stdout and the
// alarm to stderr, so the alarm is still seen when the output is saved to a file.
int print_verdict(const HistoryVerdict& verdict, const std::string& name, const std::string& kept) {
  // An empty history fails: there is no chain to vouch for, and a success could hide that the
  // wrong folder was named.
  if (verdict.rows == 0) {
    std::fprintf(stderr, "radhistory: no history in %s\n", name.c_str());
    return EXIT_FAILED;
  }
  // Rows without a chain hash are mentioned but do not fail the check; they are taken off the
  // count of checked rows below.
  if (verdict.unchained > 0)
    std::printf("%lld rows from before rows were chained are not checked\n",
                static_cast<long long>(verdict.unchained));
  // A fault may belong to one row or to the history as a whole; bad_id is 0 in the second case and
  // the reason is printed alone.
  if (verdict.bad_id != 0 || !verdict.why.empty()) {
    if (verdict.bad_id != 0)
      std::printf("row %lld does not fit: %s\n", static_cast<long long>(verdict.bad_id),
                  verdict.why.c_str());
    else
      std::printf("%s\n", verdict.why.c_str());
    std::fprintf(stderr, "radhistory: the history in %s has been changed\n", name.c_str());
    return EXIT_FAILED;
  }
  // With 120 rows of which 20 are not chained, this reports 100.
  std::printf("%lld rows: every row fits the one before it\n",
              static_cast<long long>(verdict.rows - verdict.unchained));
  if (!kept.empty()) {
    // A chain can fit together and still have lost its newest rows, since nothing after them shows
    // the gap. Only a head kept from an earlier run reveals that, and kept_at is 0 when that head
    // is nowhere in the chain.
    if (verdict.kept_at == 0) {
      std::printf("the kept head %s is not in the chain: rows were removed or changed\n",
                  kept.c_str());
      std::fprintf(stderr, "radhistory: the history in %s has been changed\n", name.c_str());
      return EXIT_FAILED;
    }
    // The number of added rows is the difference of two ids: a kept head at row 95 and a present
    // head at row 120 give 25.
    std::printf("the kept head is row %lld; %lld rows were added since\n",
                static_cast<long long>(verdict.kept_at),
                static_cast<long long>(verdict.head_id - verdict.kept_at));
  }
  // The line to note down: its hash is what a later run takes as --head.
  std::printf("head: %s (row %lld)\n", verdict.head.c_str(),
              static_cast<long long>(verdict.head_id));
  return EXIT_OK;
}

// How many rows wait on this disk, when any do.
void say_waiting(const BackupPlace& place) {
  // Goes to stderr, so a CSV or a piped listing on stdout stays free of it. Nothing is printed
  // when the count is zero.
  const int waiting = history_pending_count(place.folder);
  if (waiting > 0)
    std::fprintf(stderr, "radhistory: %d %s in %s/pending to be added to the history\n", waiting,
                 waiting == 1 ? "row waits" : "rows wait", place.folder);
}

int list(const HistoryPlace& where, const Request& request) {
  std::string error;
  const std::string name = history_location(where);
  // --show is answered first and does not go through history_list.
  if (request.show > 0) {
    HistoryRow row;
    if (!get_row(where, request.show, &row)) return EXIT_FAILED;
    print_row(row);
    return EXIT_OK;
  }
  std::vector<HistoryRow> rows;
  if (!history_list(where, request.filter, &rows, &error)) {
    std::fprintf(stderr, "radhistory: %s\n", error.c_str());
    return EXIT_FAILED;
  }
  // No rows can mean an empty history or a filter that fits nothing. A second query with an empty
  // filter decides which message is right; it runs only in this case, since it asks for the whole
  // history.
  if (rows.empty()) {
    std::vector<HistoryRow> any;
    const int empty = history_list(where, HistoryFilter(), &any, &error) && any.empty();
    if (empty)
      std::fprintf(stderr, "radhistory: no history in %s\n", name.c_str());
    else
      std::fprintf(stderr, "radhistory: no operation in %s fits\n", name.c_str());
    return EXIT_FAILED;
  }
  // Export writes CSV wherever stdout goes. The plain listing asks isatty, so the same command
  // gives aligned columns on a terminal and tabs into a pipe.
  if (request.command == "export")
    std::fputs(history_csv(rows).c_str(), stdout);
  else
    print_list(rows, isatty(STDOUT_FILENO));
  return EXIT_OK;
}

}  // namespace

// Control runs from parse to finding the history, then to one command and its status. Parsing
// comes first, so --help and usage errors are answered without looking for a backup folder.
int main(int argc, char** argv) {
  Request request;
  const int parsed = parse(argc, argv, &request);
  if (parsed >= 0) return parsed;

  char directory[BACKUP_PATH_SIZE];
  // The program's own folder helps backup_place find the settings and lets restore find radwrite
  // beside this program. When it cannot be had, an empty string is passed on.
  if (!program_directory(directory, sizeof directory)) directory[0] = '\0';
  BackupPlace place;
  const int named = backup_place(BackupOptions{request.backup.folder, request.backup.none ? 1 : 0},
                                 directory, &place);
  // Printed before the result is tested, because a warning can come with a place that is usable as
  // well as with one that is not.
  if (place.warning[0] != '\0') std::fprintf(stderr, "radhistory: %s\n", place.warning);
  if (!named) return EXIT_FAILED;
  const HistoryPlace where(place.folder, place.history_url);

  // The commands set a status instead of returning, so that the note on waiting rows follows each
  // of them, failed ones included.
  int status;
  if (request.command == "verify") {
    HistoryVerdict verdict;
    std::string error;
    if (!history_verify(where, request.head, &verdict, &error)) {
      std::fprintf(stderr, "radhistory: %s\n", error.c_str());
      status = EXIT_FAILED;
    } else {
      status = print_verdict(verdict, history_location(where), request.head);
    }
  } else if (request.command == "diff") {
    status = do_diff(where, request.diff[0], request.diff[1]);
  } else if (request.command == "sheet") {
    status = job_sheet(where, request.sheet, request.output);
  } else if (request.command == "restore") {
    status = history_restore_run(place, directory, request.restore);
  } else {
    // What remains is the listing, --show and export; parse has already refused unknown words.
    status = list(where, request);
  }
  say_waiting(place);
  return status;
}
