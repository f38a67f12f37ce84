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
    "folder): the report of what it holds, then its tracking data and each\n"
    "channel's power, modulation and squelch levels. With -o, the service\n"
    "report as a page to print from a browser: the tracking data as tables\n"
    "and curves over the band, each channel's levels, and with --before the\n"
    "image from before a service visit beside it.\n"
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

}  // namespace

int report_main(int argc, char** argv, FILE* err) {
  cli_restart();
  bool service = false;
  const char* before = nullptr;
  const char* page = nullptr;
  for (;;) {
    const char* argument = nullptr;
    const int c = cli_next(argc, argv, "radprint", "ho:", LONG_OPTIONS, &argument);
    if (c == -1) break;
    if (c == 'S') {
      service = true;
      continue;
    }
    if (c == OPT_BEFORE || c == 'o') {
      (c == 'o' ? page : before) = argument;
      continue;
    }
    if (c == 'h') return cli_help(USAGE);
    if (c == CLI_VERSION) return cli_version("radprint");
    return cli_usage_error("radprint", USAGE, nullptr);
  }
  const int first = cli_operands();
  const int operands = argc - first;
  if (operands == 0) return cli_usage_error("radprint", USAGE, "no personality-file given");
  if (operands > 2)
    return cli_usage_error("radprint", USAGE, "one personality-file and one output-file at most");
  const char* input = argv[first];
  const char* output = operands > 1 ? argv[first + 1] : nullptr;
  if ((before || page) && !service)
    return cli_usage_error("radprint", USAGE, "--before and -o go with --service");
  if (before && !page)
    return cli_usage_error("radprint", USAGE, "--before goes with a page: give -o PAGE.html");
  if (page && output)
    return cli_usage_error("radprint", USAGE, "-o writes the page: no output-file beside it");
  if (page) return service_page(input, before, page, err);

  static PersonalityFile pf;
  static RadioImage image;
  PersonalitySource source;
  if (service) {
    if (!load_image(input, image, err)) return 1;
    ConvertContext context;
    convert_image(image, "", pf, context);
  } else if (!personality_source_load(input, pf, source)) {
    if (source.is_text) {
      for (const TextMessage& m : source.result.messages)
        std::fprintf(err, "%s\n", text_message_line(input, m).c_str());
      std::fprintf(err, "radprint: %s: %d error(s) in the personality text; nothing printed\n",
                   input, source.result.errors);
    } else {
      std::fprintf(err, "radprint: cannot read personality file %s: %s\n", input,
                   errno == EINVAL ? "not a regular file" : std::strerror(errno));
    }
    return 1;
  }
  if (source.is_text) {
    for (const TextMessage& m : source.result.messages)
      std::fprintf(err, "%s\n", text_message_line(input, m).c_str());
  } else if (!service && source.size != PERS_SIZE) {
    if (source.size < PERS_SIZE)
      std::fprintf(err,
                   "radprint: %s holds %ld bytes, not %d; the missing bytes are printed as zero\n",
                   input, source.bytes_read, PERS_SIZE);
    else
      std::fprintf(err, "radprint: %s holds more than %d bytes; only the first %d are printed\n",
                   input, PERS_SIZE, PERS_SIZE);
  }

  FILE* out = stdout;
  bool device = false;
  if (output) {
    // A link is followed only to the user's own file (see store_link).
    char target[PATH_MAX];
    if (store_link(output, target, sizeof target) == STORE_LINK_FOREIGN) {
      char refusal[2 * PATH_MAX + 128];
      store_link_refusal(output, target, refusal, sizeof refusal);
      std::fprintf(err, "radprint: output file %s; nothing printed\n", refusal);
      return 1;
    }
    if (same_file(input, output)) {
      std::fprintf(err,
                   "radprint: output file %s is the personality file itself; it is left as it is\n",
                   output);
      return 1;
    }
    // "radprint a.tqp b.tqp" meant to print two radios would otherwise
    // replace the second personality with the report of the first.
    struct stat existing;
    const bool exists = stat(output, &existing) == 0;
    const bool regular = exists && S_ISREG(existing.st_mode);
    if (regular && existing.st_size == PERS_SIZE) {
      std::fprintf(
          err,
          "radprint: output file %s holds %d bytes, as a personality file does; it is left as it "
          "is (print one file at a time)\n",
          output, PERS_SIZE);
      return 1;
    }
    // Nor a personality text given as the second file, nor any file that
    // holds binary data: a report is text.
    std::string old_content;
    if (regular && store_read_file(output, TEXT_MAX_SIZE, old_content)) {
      static PersonalityFile other;
      TextResult other_result;
      if (text_is_text_form(old_content.data(), old_content.size()) &&
          text_import(old_content.data(), old_content.size(), other, other_result)) {
        std::fprintf(
            err,
            "radprint: output file %s is a personality text; it is left as it is (print one file at a "
            "time)\n",
            output);
        return 1;
      }
      if (old_content.find('\0') != std::string::npos) {
        std::fprintf(
            err, "radprint: output file %s holds binary data, not a report; it is left as it is\n",
            output);
        return 1;
      }
    }
    if (exists && !regular && !S_ISCHR(existing.st_mode)) {
      std::fprintf(
          err,
          "radprint: output file %s is not a regular file or a printer device; it is left as it is\n",
          output);
      return 1;
    }
    device = exists && S_ISCHR(existing.st_mode);
  }

  // A file gets the whole report or keeps what it held: the report is made
  // in memory and stored atomically. A device (a printer) is written directly.
  char* buffer = nullptr;
  size_t size = 0;
  if (output && device) {
    out = std::fopen(output, "w");
  } else if (output) {
    out = open_memstream(&buffer, &size);
  }
  if (!out) {
    std::fprintf(err, "radprint: cannot create output file %s: %s\n", output, std::strerror(errno));
    return 1;
  }

  ReportDate date;
  report_today(&date);
  int ok = report_print(out, pf, input, date);
  if (ok && service) ok = report_print_service(out, image, pf);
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
  if (!ok) {
    // A file that could not be made at all, or a report that did not fit.
    const bool creating = saved == ENOENT || saved == EACCES || saved == EROFS ||
                          saved == ENOTDIR || saved == EISDIR || saved == ELOOP ||
                          saved == ENAMETOOLONG || saved == EINVAL;
    if (output && !device && creating)
      std::fprintf(err, "radprint: cannot create output file %s: %s\n", output,
                   std::strerror(saved));
    else
      std::fprintf(err, "radprint: cannot write the report to %s: %s%s\n",
                   output ? output : "standard output", std::strerror(saved),
                   output && !device ? "; the file is as it was" : "");
    return 1;
  }
  return 0;
}
