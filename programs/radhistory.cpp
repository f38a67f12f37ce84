// radhistory [--serial S] [--since DATE] [--show N] [--backup-dir DIR]: the
// shop's service history, newest first; radhistory diff ID [ID2]: what an
// operation changed, or what two operations' backups differ in.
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
#include "compare/compare.h"
#include "platform/store.h"
#include "platform/cli.h"
#include "backup/history.h"
#include "platform/progdir.h"
#include "sheet/job.h"
#include "sheet/save.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "usage: radhistory [--serial S] [--since DATE] [--backup-dir DIR]\n"
    "       radhistory --show N [--backup-dir DIR]\n"
    "       radhistory sheet N -o OUT.html [--backup-dir DIR]\n"
    "       radhistory diff ID [ID2] [--backup-dir DIR]\n"
    "Lists the operations on radios kept in the service history, newest first.\n"
    "  --serial S        only the radio with serial number S\n"
    "  --since DATE      only from DATE on (UTC: YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n"
    "  --show N          every field of operation N\n"
    "  sheet N -o F      the job sheet of operation N as a page to print (HTML)\n"
    "  --backup-dir DIR  the history beside the backups in DIR\n"
    "diff ID prints what operation ID changed in the radio, field by field; diff ID\n"
    "ID2 compares the radio as the two operations found it (their backups), and\n"
    "exits 0 when they are the same, 1 when they differ, 2 when they cannot be\n"
    "compared or for a wrong command line.\n";

// The columns of the listing, in order.
struct ListColumn {
  const char* title;
  std::string HistoryRow::*field;  // nullptr: the id
};
const ListColumn LIST_COLUMNS[] = {
    {"ID", nullptr},
    {"TIME (UTC)", &HistoryRow::time},
    {"PROGRAM", &HistoryRow::program},
    {"OPERATION", &HistoryRow::operation},
    {"SERIAL", &HistoryRow::serial},
    {"PORT", &HistoryRow::port},
    {"OUTCOME", &HistoryRow::outcome},
};
constexpr int LIST_COLUMN_COUNT = sizeof LIST_COLUMNS / sizeof LIST_COLUMNS[0];

// The fields of --show, in order.
struct ShowField {
  const char* label;
  std::string HistoryRow::*field;
};
const ShowField SHOW_FIELDS[] = {
    {"time", &HistoryRow::time},
    {"program", &HistoryRow::program},
    {"operation", &HistoryRow::operation},
    {"port", &HistoryRow::port},
    {"serial", &HistoryRow::serial},
    {"radio type", &HistoryRow::radio_type},
    {"range", &HistoryRow::freq_range},
    {"sha256 before", &HistoryRow::sha256_before},
    {"sha256 after", &HistoryRow::sha256_after},
    {"backup", &HistoryRow::backup},
    {"source", &HistoryRow::source},
    {"outcome", &HistoryRow::outcome},
    {"radio state", &HistoryRow::radio_state},
};

std::string cell(const HistoryRow& row, const ListColumn& column) {
  if (column.field == nullptr) return std::to_string(row.id);
  const std::string& text = row.*column.field;
  return text.empty() ? "-" : text;
}

// Tab-separated rows to a pipe; a title line and aligned columns on a
// terminal.
void print_list(const std::vector<HistoryRow>& rows, int aligned) {
  size_t width[LIST_COLUMN_COUNT];
  for (int c = 0; c < LIST_COLUMN_COUNT; ++c) {
    width[c] = std::strlen(LIST_COLUMNS[c].title);
    for (const HistoryRow& row : rows)
      width[c] = std::max(width[c], cell(row, LIST_COLUMNS[c]).size());
  }
  if (aligned) {
    for (int c = 0; c + 1 < LIST_COLUMN_COUNT; ++c)
      std::printf("%-*s  ", static_cast<int>(width[c]), LIST_COLUMNS[c].title);
    std::printf("%s\n", LIST_COLUMNS[LIST_COLUMN_COUNT - 1].title);
  }
  for (const HistoryRow& row : rows) {
    for (int c = 0; c < LIST_COLUMN_COUNT; ++c) {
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

void print_row(const HistoryRow& row) {
  std::printf("%-14s %lld\n", "id", static_cast<long long>(row.id));
  for (const ShowField& f : SHOW_FIELDS) {
    const std::string& text = row.*f.field;
    std::printf("%-14s %s\n", f.label, text.empty() ? "-" : text.c_str());
  }
  const std::vector<Change> changes = compare_parse_change_list(row.changes);
  std::printf("%-14s %s\n", "changes",
              changes.empty() ? "-" : (std::to_string(changes.size()) + ":").c_str());
  for (const Change& change : changes) std::printf("  %s\n", compare_line(change).c_str());
}

// DATE as a prefix of the stored times: "YYYY-MM-DD", optionally followed
// by "THH:MM" or "THH:MM:SS" (a space for the T is taken too). 0 when it is
// not one.
int since_prefix(const char* text, std::string* out) {
  static const char PATTERN[] = "dddd-dd-ddTdd:dd:dd";
  const size_t length = std::strlen(text);
  if (length != 10 && length != 16 && length != 19) return 0;
  std::string prefix(text);
  for (size_t i = 0; i < length; ++i) {
    const char want = PATTERN[i];
    if (want == 'd'   ? (text[i] < '0' || text[i] > '9')
        : want == 'T' ? (text[i] != 'T' && text[i] != ' ')
                      : text[i] != want)
      return 0;
  }
  if (length > 10) prefix[10] = 'T';
  *out = prefix;
  return 1;
}

// The operation number of `text`, or -1 when it is not one.
long long operation_number(const char* text) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text, &end, 10);
  return errno != 0 || end == text || *end != '\0' || n < 1 ? -1 : n;
}

// The row with `id` of the history in `folder`, or 0 after saying why.
int get_row(const std::string& folder, long long id, HistoryRow* row) {
  std::string error;
  if (history_get(folder, id, row, &error)) return 1;
  if (error.empty())
    std::fprintf(stderr, "radhistory: no operation %lld in %s\n", id, history_path(folder).c_str());
  else
    std::fprintf(stderr, "radhistory: %s\n", error.c_str());
  return 0;
}

// radhistory sheet N -o F: the job sheet of one row.
int job_sheet(const std::string& folder, long long id, const char* output) {
  HistoryRow row;
  if (!get_row(folder, id, &row)) return EXIT_FAILED;
  time_t now = time(nullptr);
  char printed[16] = "";
  struct tm local;
  if (localtime_r(&now, &local)) strftime(printed, sizeof printed, "%Y-%m-%d", &local);
  std::string page, message;
  sheet_job(page, row, printed);
  if (!sheet_save(output, SHEET_PAGE, page, &message)) {
    std::fprintf(stderr, "radhistory: %s\n", message.c_str());
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

int usage_error(const char* what, const char* value) {
  const std::string reason =
      std::string(what) + (value ? std::string(": ") + value : std::string());
  return cli_usage_error("radhistory", USAGE, reason.c_str());
}

constexpr int EXIT_DIFFERENT = 1;
constexpr int EXIT_TROUBLE = 2;

// The memory an operation found: its backup, 6144 bytes.
int backup_of(const HistoryRow& row, RadioImage* image) {
  std::string bytes;
  if (row.backup.empty()) {
    std::fprintf(stderr, "radhistory: operation %lld kept no backup\n",
                 static_cast<long long>(row.id));
    return 0;
  }
  if (!store_read_file(row.backup.c_str(), IMAGE_SIZE, bytes) || bytes.size() != size_t(IMAGE_SIZE)) {
    std::fprintf(stderr, "radhistory: cannot read the backup of operation %lld, %s: %s\n",
                 static_cast<long long>(row.id), row.backup.c_str(),
                 bytes.size() != size_t(IMAGE_SIZE) && errno == 0 ? "not a 6144-byte image"
                                                                  : std::strerror(errno));
    return 0;
  }
  std::memcpy(image->bytes, bytes.data(), IMAGE_SIZE);
  return 1;
}

// diff ID: the change list the operation's row keeps. diff ID ID2: the
// backups of the two compared.
int do_diff(const std::string& folder, long long first, long long second) {
  HistoryRow a;
  if (!get_row(folder, first, &a)) return EXIT_TROUBLE;
  if (second <= 0) {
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
    return EXIT_OK;
  }
  HistoryRow b;
  if (!get_row(folder, second, &b)) return EXIT_TROUBLE;
  static RadioImage before, after;
  errno = 0;
  if (!backup_of(a, &before) || !backup_of(b, &after)) return EXIT_TROUBLE;
  CompareInput in_a, in_b;
  compare_input_of_image(before, in_a);
  compare_input_of_image(after, in_b);
  std::vector<Change> changes;
  compare_inputs(in_a, in_b, changes);
  for (const Change& change : changes) std::printf("%s\n", compare_line(change).c_str());
  return changes.empty() ? EXIT_OK : EXIT_DIFFERENT;
}

}  // namespace

int main(int argc, char** argv) {
  BackupOptions options = {nullptr, 0};
  char message[BACKUP_MESSAGE_SIZE] = "";
  if (!backup_take_options(&argc, argv, &options, message, sizeof message))
    return usage_error(message, nullptr);

  static const option LONG_OPTIONS[] = {{"serial", required_argument, nullptr, 's'},
                                        {"since", required_argument, nullptr, 'd'},
                                        {"show", required_argument, nullptr, 'n'},
                                        {"output", required_argument, nullptr, 'o'},
                                        {"help", no_argument, nullptr, 'h'},
                                        {"version", no_argument, nullptr, CLI_VERSION},
                                        {nullptr, 0, nullptr, 0}};
  HistoryFilter filter;
  long long show = -1;
  const char* output = nullptr;
  int c;
  const char* argument = nullptr;
  while ((c = cli_next(argc, argv, "radhistory", "ho:", LONG_OPTIONS, &argument)) != -1) {
    switch (c) {
      case 's': filter.serial = argument; break;
      case 'd':
        if (!since_prefix(argument, &filter.since))
          return usage_error("not a date (YYYY-MM-DD)", argument);
        break;
      case 'n':
        show = operation_number(argument);
        if (show < 0) return usage_error("--show takes an operation number", argument);
        break;
      case 'o': output = argument; break;
      case 'h': return cli_help(USAGE);
      case CLI_VERSION: return cli_version("radhistory");
      default:  // reported by cli_next
        return cli_usage_error("radhistory", USAGE, nullptr);
    }
  }
  long long sheet = -1;
  const int first = cli_operands();
  const bool diff = first < argc && std::strcmp(argv[first], "diff") == 0;
  long long diff_ids[2] = {0, 0};
  if (diff) {
    const int ids = argc - first - 1;
    if (ids < 1 || ids > 2) return usage_error("diff takes one or two operation numbers", nullptr);
    for (int i = 0; i < ids; i++) {
      diff_ids[i] = operation_number(argv[first + 1 + i]);
      if (diff_ids[i] < 0) return usage_error("not an operation number", argv[first + 1 + i]);
    }
    if (show > 0 || output || !filter.serial.empty() || !filter.since.empty())
      return usage_error("diff takes no --show, -o, --serial or --since", nullptr);
  } else if (first < argc && std::strcmp(argv[first], "sheet") == 0) {
    if (argc - first != 2) return usage_error("sheet takes one operation number", nullptr);
    sheet = operation_number(argv[first + 1]);
    if (sheet < 0) return usage_error("sheet takes an operation number", argv[first + 1]);
    if (!output) return usage_error("sheet writes a page: give -o OUT.html", nullptr);
  } else if (first != argc) {
    return usage_error("unexpected argument", argv[first]);
  } else if (output) {
    return usage_error("-o goes with sheet", nullptr);
  }

  char directory[BACKUP_PATH_SIZE];
  if (!program_directory(directory, sizeof directory)) directory[0] = '\0';
  BackupPlace place;
  const int named = backup_place(options, directory, &place);
  if (place.warning[0] != '\0') std::fprintf(stderr, "radhistory: %s\n", place.warning);
  if (!named) return EXIT_FAILED;

  if (sheet > 0) return job_sheet(place.folder, sheet, output);
  if (diff) return do_diff(place.folder, diff_ids[0], diff_ids[1]);
  std::string error;
  if (show > 0) {
    HistoryRow row;
    if (!get_row(place.folder, show, &row)) return EXIT_FAILED;
    print_row(row);
    return EXIT_OK;
  }
  std::vector<HistoryRow> rows;
  if (!history_list(place.folder, filter, &rows, &error)) {
    std::fprintf(stderr, "radhistory: %s\n", error.c_str());
    return EXIT_FAILED;
  }
  print_list(rows, isatty(STDOUT_FILENO));
  return EXIT_OK;
}
