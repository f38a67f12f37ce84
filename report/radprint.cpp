#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <getopt.h>
#include <string>
#include <sys/stat.h>

#include "data/image.h"
#include "platform/cli.h"
#include "reader/convert.h"
#include "platform/store.h"
#include "report/report.h"
#include "sheet/save.h"
#include "sheet/service.h"
#include "text/text.h"

namespace {

const char USAGE[] =
    "usage: radprint personality-file [output-file]\n"
    "       radprint --service IMAGE [output-file]\n"
    "       radprint --service IMAGE [--before IMAGE] -o PAGE.html\n"
    "Prints a personality file (or its text, see radtext) as a plain-text\n"
    "report, to standard output or to output-file (created or replaced; never\n"
    "a personality file).\n"
    "With --service, IMAGE is a radio's memory (a backup from the backup\n"
    "folder, or radread --image OUT.img): the report of what it holds, then\n"
    "its tracking data and each channel's power, modulation and squelch\n"
    "levels. With -o, the service report as a page to print from a browser:\n"
    "the tracking data as tables and curves over the band, each channel's\n"
    "levels, and with --before the image from before a service visit beside\n"
    "it.\n"
    "      --service         IMAGE is a 6144-byte radio image\n"
    "      --before IMAGE    the same radio before the visit (with -o)\n"
    "  -o, --output PAGE     the service report as a page (HTML)\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n";

enum { OPT_BEFORE = CLI_OPTION };

const struct option LONG_OPTIONS[] = {
    {"service", no_argument, nullptr, 'S'},
    {"before", required_argument, nullptr, OPT_BEFORE},
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, CLI_VERSION},
    {nullptr, 0, nullptr, 0},
};

// 1 when `a` and `b` name the same existing file.
int same_file(const char* a, const char* b) {
  struct stat sa, sb;
  // Comparing device and inode also catches another spelling of the path or a link to the file. An
  // output that does not exist yet gives 0.
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A radio image of exactly 6144 bytes; 0 after a message otherwise.
int load_image(const char* path, RadioImage& image, FILE* err) {
  std::string bytes;
  errno = 0;
  if (!store_read_file(path, IMAGE_SIZE, bytes) && errno != EFBIG) {
    std::fprintf(err, "radprint: cannot read radio image %s: %s\n", path,
                 errno == EINVAL ? "not a regular file" : std::strerror(errno));
    return 0;
  }
  if (errno == EFBIG || bytes.size() != size_t(IMAGE_SIZE)) {
    std::fprintf(err, "radprint: %s is not a %d-byte radio image\n", path, IMAGE_SIZE);
    return 0;
  }
  std::memcpy(image.bytes, bytes.data(), IMAGE_SIZE);
  return 1;
}

// radprint --service IMAGE -o PAGE: the service report of one image, or of
// two, as a page.
int service_page(const char* image_path, const char* before_path, const char* page_path,
                 FILE* err) {
  static RadioImage image, before;
  if (!load_image(image_path, image, err)) return 1;
  if (before_path && !load_image(before_path, before, err)) return 1;
  ReportDate date;
  report_today(&date);
  char printed[48];
  std::snprintf(printed, sizeof printed, "%04d-%02d-%02d", 1900 + date.years_since_1900, date.month,
                date.day);
  std::string page, message;
  sheet_service(page, ServiceSheet{&image, image_path, before_path ? &before : nullptr,
                                   before_path ? before_path : "", printed});
  if (!sheet_save(page_path, SHEET_PAGE, page, &message)) {
    std::fprintf(err, "radprint: %s\n", message.c_str());
    return 1;
  }
  return 0;
}

// What the command line asks for.
struct PrintCommand {
  bool service = false;
  const char* before = nullptr;  // --before IMAGE
  const char* page = nullptr;    // -o PAGE
  const char* input = nullptr;
  const char* output = nullptr;  // the report's file; null: standard output
};

// The command line into `command`. Returns -1 when radprint goes on, else
// the exit status it ends with (help, version, a usage error).
int parse_command_line(int argc, char** argv, PrintCommand* command) {
  cli_restart();
  for (;;) {
    const char* argument = nullptr;
    const int c = cli_next(argc, argv, "radprint", "ho:", LONG_OPTIONS, &argument);
    if (c == -1) break;
    if (c == 'S')
      command->service = true;
    else if (c == OPT_BEFORE || c == 'o')
      (c == 'o' ? command->page : command->before) = argument;
    else if (c == 'h')
      return cli_help(USAGE);
    else if (c == CLI_VERSION)
      return cli_version("radprint");
    else
      return cli_usage_error("radprint", USAGE, nullptr);
  }
  const int first = cli_operands();
  const int operands = argc - first;
  const char* refused = nullptr;
  if (operands == 0)
    refused = "no personality-file given";
  else if (operands > 2)
    refused = "one personality-file and one output-file at most";
  else if ((command->before || command->page) && !command->service)
    refused = "--before and -o go with --service";
  else if (command->before && !command->page)
    refused = "--before goes with a page: give -o PAGE.html";
  else if (command->page && operands > 1)
    refused = "-o writes the page: no output-file beside it";
  if (refused) return cli_usage_error("radprint", USAGE, refused);
  command->input = argv[first];
  command->output = operands > 1 ? argv[first + 1] : nullptr;
  return -1;
}

// What is printed: the personality file or text `input`, or with --service
// the personality the image converts to. Its messages go to `err`: a
// text's findings, a file of the wrong size. Returns 1, or 0 when nothing
// can be printed.
int load_input(const PrintCommand& command, PersonalityFile& pf, RadioImage& image, FILE* err) {
  const char* input = command.input;
  if (command.service) {
    if (!load_image(input, image, err)) return 0;
    ConvertContext context;
    convert_image(image, "", pf, context);
    return 1;
  }
  PersonalitySource source;
  const int loaded = personality_source_load(input, pf, source);
  for (const TextMessage& m : source.result.messages)
    std::fprintf(err, "%s\n", text_message_line(input, m).c_str());
  if (!loaded && source.is_text) {
    std::fprintf(err, "radprint: %s: %d error(s) in the personality text; nothing printed\n", input,
                 source.result.errors);
    return 0;
  }
  if (!loaded && source.is_image) {
    std::fprintf(err, "radprint: %s\n", text_radio_image_note(input).c_str());
    return 0;
  }
  if (!loaded) {
    std::fprintf(err, "radprint: cannot read personality file %s: %s\n", input,
                 errno == EINVAL ? "not a regular file" : std::strerror(errno));
    return 0;
  }
  if (source.is_text || source.size == PERS_SIZE) return 1;
  if (source.size < PERS_SIZE)
    std::fprintf(err,
                 "radprint: %s holds %ld bytes, not %d; the missing bytes are printed as zero\n",
                 input, source.bytes_read, PERS_SIZE);
  else
    std::fprintf(err, "radprint: %s holds more than %d bytes; only the first %d are printed\n",
                 input, PERS_SIZE, PERS_SIZE);
  return 1;
}

// Why an existing `output` is no place for a report (" holds ..."), or ""
// when it is: a file that is neither regular nor a printer, or one that
// holds a personality, its text or other binary data. *device tells a
// printer device.
std::string kind_refused(const char* output, bool* device) {
  struct stat existing;
  if (stat(output, &existing) != 0) return "";
  *device = S_ISCHR(existing.st_mode);
  if (*device) return "";
  if (!S_ISREG(existing.st_mode))
    return " is not a regular file or a printer device; it is left as it is";
  // "radprint a.tqp b.tqp" meant to print two radios would otherwise
  // replace the second personality with the report of the first.
  if (existing.st_size == PERS_SIZE)
    return " holds " + std::to_string(PERS_SIZE) +
           " bytes, as a personality file does; it is left as it is (print one file at a time)";
  // Nor a personality text given as the second file, nor any file that
  // holds binary data: a report is text.
  std::string old_content;
  if (!store_read_file(output, TEXT_MAX_SIZE, old_content)) return "";
  static PersonalityFile other;
  TextResult other_result;
  if (text_is_text_form(old_content.data(), old_content.size()) &&
      text_import(old_content.data(), old_content.size(), other, other_result))
    return " is a personality text; it is left as it is (print one file at a time)";
  if (old_content.find('\0') != std::string::npos)
    return " holds binary data, not a report; it is left as it is";
  return "";
}

// Whether the report may not go to `output`: a link to another's file, the
// input itself, an existing personality or its text, binary data, a file
// that is neither regular nor a printer. *why says it; *device tells a
// printer device.
bool output_refused(const char* input, const char* output, bool* device, std::string* why) {
  const std::string file = std::string("output file ") + output;
  // A link is followed only to the user's own file (see store_link).
  char target[PATH_MAX];
  if (store_link(output, target, sizeof target) == STORE_LINK_FOREIGN) {
    char refusal[2 * PATH_MAX + 128];
    store_link_refusal(output, target, refusal, sizeof refusal);
    *why = std::string("output file ") + refusal + "; nothing printed";
  } else if (same_file(input, output)) {
    *why = file + " is the personality file itself; it is left as it is";
  } else {
    *why = kind_refused(output, device);
    if (!why->empty()) *why = file + *why;
  }
  return !why->empty();
}

// Prints the report (and with --service the image's service data) to
// standard output, a printer device, or atomically into a file, which gets
// the whole report or keeps what it held. Returns 1, or 0 after the
// message.
int print_report(const PrintCommand& command, const PersonalityFile& pf, const RadioImage& image,
                 bool device, FILE* err) {
  const char* output = command.output;
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = !output ? stdout : device ? std::fopen(output, "w") : open_memstream(&buffer, &size);
  if (!out) {
    std::fprintf(err, "radprint: cannot create output file %s: %s\n", output, std::strerror(errno));
    return 0;
  }
  ReportDate date;
  report_today(&date);
  int ok = report_print(out, pf, command.input, date);
  if (ok && command.service) ok = report_print_service(out, image, pf);
  int saved = errno;
  if (output && std::fclose(out) != 0 && ok) {
    ok = 0;
    saved = errno;
  }
  if (ok && output && !device && !store_file(output, buffer, size)) {
    ok = 0;
    saved = errno;
  }
  std::free(buffer);
  if (ok) return 1;
  // A file that could not be made at all, or a report that did not fit.
  const bool creating = saved == ENOENT || saved == EACCES || saved == EROFS || saved == ENOTDIR ||
                        saved == EISDIR || saved == ELOOP || saved == ENAMETOOLONG ||
                        saved == EINVAL;
  if (output && !device && creating)
    std::fprintf(err, "radprint: cannot create output file %s: %s\n", output, std::strerror(saved));
  else
    std::fprintf(err, "radprint: cannot write the report to %s: %s%s\n",
                 output ? output : "standard output", std::strerror(saved),
                 output && !device ? "; the file is as it was" : "");
  return 0;
}

}  // namespace

int report_main(int argc, char** argv, FILE* err) {
  PrintCommand command;
  const int ended = parse_command_line(argc, argv, &command);
  if (ended >= 0) return ended;
  if (command.page) return service_page(command.input, command.before, command.page, err);
  static PersonalityFile pf;
  static RadioImage image;
  if (!load_input(command, pf, image, err)) return 1;
  bool device = false;
  std::string why;
  if (command.output && output_refused(command.input, command.output, &device, &why)) {
    std::fprintf(err, "radprint: %s\n", why.c_str());
    return 1;
  }
  return print_report(command, pf, image, device, err) ? 0 : 1;
}
