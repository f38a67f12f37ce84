// radhistory [--serial S] [--since DATE] [--show N] [--backup-dir DIR]: the
// shop's service history, newest first.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "platform/cli.h"
#include "backup/history.h"
#include "platform/progdir.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "usage: radhistory [--serial S] [--since DATE] [--backup-dir DIR]\n"
    "       radhistory --show N [--backup-dir DIR]\n"
    "Lists the operations on radios kept in the service history, newest first.\n"
    "  --serial S        only the radio with serial number S\n"
    "  --since DATE      only from DATE on (UTC: YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n"
    "  --show N          every field of operation N\n"
    "  --backup-dir DIR  the history beside the backups in DIR\n";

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

int usage_error(const char* what, const char* value) {
  const std::string reason =
      std::string(what) + (value ? std::string(": ") + value : std::string());
  return cli_usage_error("radhistory", USAGE, reason.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  BackupOptions options = {nullptr, 0};
  char message[BACKUP_MESSAGE_SIZE] = "";
  if (!backup_take_options(&argc, argv, &options, message, sizeof message))
    return usage_error(message, nullptr);

  static const option LONG_OPTIONS[] = {
      {"serial", required_argument, nullptr, 's'},    {"since", required_argument, nullptr, 'd'},
      {"show", required_argument, nullptr, 'n'},      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, CLI_VERSION}, {nullptr, 0, nullptr, 0}};
  HistoryFilter filter;
  long long show = -1;
  int c;
  const char* argument = nullptr;
  while ((c = cli_next(argc, argv, "radhistory", "h", LONG_OPTIONS, &argument)) != -1) {
    switch (c) {
      case 's': filter.serial = argument; break;
      case 'd':
        if (!since_prefix(argument, &filter.since))
          return usage_error("not a date (YYYY-MM-DD)", argument);
        break;
      case 'n': {
        char* end = nullptr;
        errno = 0;
        show = std::strtoll(argument, &end, 10);
        if (errno != 0 || end == argument || *end != '\0' || show < 1)
          return usage_error("--show takes an operation number", argument);
        break;
      }
      case 'h': return cli_help(USAGE);
      case CLI_VERSION: return cli_version("radhistory");
      default:  // reported by cli_next
        return cli_usage_error("radhistory", USAGE, nullptr);
    }
  }
  if (cli_operands() != argc) return usage_error("unexpected argument", argv[cli_operands()]);

  char directory[BACKUP_PATH_SIZE];
  if (!program_directory(directory, sizeof directory)) directory[0] = '\0';
  BackupPlace place;
  const int named = backup_place(options, directory, &place);
  if (place.warning[0] != '\0') std::fprintf(stderr, "radhistory: %s\n", place.warning);
  if (!named) return EXIT_FAILED;

  std::string error;
  if (show > 0) {
    HistoryRow row;
    if (!history_get(place.folder, show, &row, &error)) {
      if (error.empty())
        std::fprintf(stderr, "radhistory: no operation %lld in %s\n", show,
                     history_path(place.folder).c_str());
      else
        std::fprintf(stderr, "radhistory: %s\n", error.c_str());
      return EXIT_FAILED;
    }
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
