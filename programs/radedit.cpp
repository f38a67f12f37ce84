// radedit: a full-screen editor of a personality, either form.
//   radedit FILE                       edit FILE, saved in its own form
//   radedit --type T --range R NEW     start a new personality text NEW
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "edit/screen.h"
#include "platform/cleanup.h"
#include "platform/cli.h"
#include "platform/term.h"
#include "text/text.h"

namespace {

// Starts or opens one personality file and hands it to the full-screen editor. The command line
// picks one of two paths: --type or --range starts a new file, otherwise the named file is loaded.
// Both paths fill the same EditScreen and return -1 to go on or an exit status to stop. Only then
// does main check the terminal, set up signal handling and the interrupt key, and run the screen,
// so a bad file is reported even without a terminal. The editor's result then becomes the exit
// status.
const char USAGE[] =
    "usage: radedit FILE\n"
    "       radedit --type T --range R NEW\n"
    "A full-screen editor of a personality file or its text: a grid of each\n"
    "mode's channels, the options as pages, undo, copy and paste of rows, the\n"
    "channel table to and from CSV. Saves in the file's own form. Needs a\n"
    "terminal of 80 x 25 or more.\n"
    "  -t, --type T     radio type of a new file: 0 to 3 or its name\n"
    "                   (0 \"LOM Scan (4 Key)\", 1 \"LOM System (16 Key)\",\n"
    "                   2 \"RXN Scan (4 Key)\", 3 \"RXN System (16 Key)\")\n"
    "  -r, --range R    frequency range of a new file: 0 to 10 or its name, as the\n"
    "                   text writes it (\"150 - 174\") or the report (\"VHF - 150 - 174\")\n"
    "  -h, --help       this text\n"
    "      --version    the version\n";

// Prints why together with the usage and returns the status to exit with; a null why is passed
// when cli_next has handed back an option the switch does not know.
int usage_error(const char* why) { return cli_usage_error("radedit", USAGE, why); }

// A new file: a text, unless its name asks for the 14060-byte form.
int is_binary_name(const std::string& path) {
  // At least one character must stand before the ending, and the case must match: "a.tqp" (5
  // characters, compared from position 1) is binary, while ".tqp" alone and "a.TQP" are texts.
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".tqp") == 0;
}

// Builds the starting personality in memory by writing a text for the type and range and importing
// it again, so a new file passes through the same import as any text. Creates nothing on disk.
// Returns -1 to go on, else the exit status.
int open_new(const char* type_word, const char* range_word, const char* path, EditScreen* s) {
  // A word that was not given and a word that names nothing both end as -1; the messages below
  // tell them apart by whether the pointer is null.
  const int type = type_word ? text_type_of_name(type_word) : -1;
  const int range = range_word ? text_range_of_name(range_word) : -1;
  if (type < 0) return usage_error(type_word ? "--type names no radio type (0 to 3)" : "a new file needs --type");
  if (range < 0)
    return usage_error(range_word ? "--range names no frequency range (0 to 10)"
                                  : "a new file needs --range");
  struct stat info;
  // Any existing path is refused, a directory included, so starting a new file cannot replace an
  // old one. A stat that fails for whatever reason counts as not existing.
  if (stat(path, &info) == 0) {
    std::fprintf(stderr, "radedit: %s exists; open it without --type and --range\n", path);
    return CLI_EXIT_FAILED;
  }
  std::string text;
  PersonalityFile pf;
  TextResult result;
  if (!text_new(type, range, text) || !text_import(text.data(), text.size(), pf, result))
    return CLI_EXIT_FAILED;
  edit_open(&s->doc, pf);
  s->doc.saved_at = -1;  // nothing on disk yet
  // The second field says whether the file is a text, hence the negation: "new.tqp" gives false,
  // "new.txt" gives true.
  s->file = EditFile{path, !is_binary_name(path)};
  return -1;
}

// Loads an existing file in either form and remembers which form it was. Returns -1 with the
// document open in s, else the exit status after the reason has been printed.
int open_file(const char* path, EditScreen* s) {
  PersonalityFile pf;
  PersonalitySource source;
  if (!personality_source_load(path, pf, source)) {
    // A text that fails to import has messages tied to places in it, so each is printed before the
    // count; otherwise there is a single problem to tell.
    if (source.is_text) {
      for (const TextMessage& m : source.result.messages)
        std::fprintf(stderr, "%s\n", text_message_line(path, m).c_str());
      std::fprintf(stderr, "radedit: %s: %d error(s); mend them first (radtext check %s)\n", path,
                   source.result.errors, path);
    } else {
      std::fprintf(stderr, "radedit: %s\n", personality_source_problem(path, source).c_str());
    }
    return CLI_EXIT_FAILED;
  }
  // The size rule holds for the binary form only, where one byte too many is refused as well as
  // one too few. A text may have any length.
  if (!source.is_text && source.size != PERS_SIZE) {
    std::fprintf(stderr, "radedit: %s holds %ld bytes, not %d: not a personality file\n", path,
                 source.size, PERS_SIZE);
    return CLI_EXIT_FAILED;
  }
  edit_open(&s->doc, pf);
  s->file = EditFile{path, source.is_text};
  return -1;
}

}  // namespace

// Order matters here: options, then the file, then the terminal, then the signals and the terminal
// backend, and the editor last. Each earlier step can still return with a plain message on an
// ordinary screen.
int main(int argc, char** argv) {
  const option options[] = {{"type", required_argument, nullptr, 't'},
                            {"range", required_argument, nullptr, 'r'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, CLI_VERSION},
                            {nullptr, 0, nullptr, 0}};
  const char* type = nullptr;
  const char* range = nullptr;
  for (;;) {
    const char* argument = nullptr;
    const int c = cli_next(argc, argv, "radedit", "t:r:h", options, &argument);
    if (c == -1) break;
    switch (c) {
      case 't': type = argument; break;
      case 'r': range = argument; break;
      case 'h': return cli_help(USAGE);
      case CLI_VERSION: return cli_version("radedit");
      default: return usage_error(nullptr);
    }
  }
  const int next = cli_operands();
  // Exactly one operand is taken: none left gives "no file given", two or more give "one file at a
  // time".
  if (argc - next != 1) return usage_error(next >= argc ? "no file given" : "one file at a time");
  if (argv[next][0] == '\0') return usage_error("the file name is empty");

  static EditScreen screen;
  // Either option alone selects the new-file path, so "--type 0 NEW" without a range ends in
  // open_new's "a new file needs --range" instead of opening NEW.
  const int opened = type || range ? open_new(type, range, argv[next], &screen)
                                   : open_file(argv[next], &screen);
  // Exit statuses are zero or more, so only -1 passes on to the editor.
  if (opened >= 0) return opened;

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "radedit: needs a terminal (standard input and output)\n");
    return CLI_EXIT_USAGE;
  }
  cleanup_signals_install();
  // Ctrl-C is a key of the editor: it leaves as F10 does, asking about
  // unsaved changes, where the signal would drop them.
  static std::atomic<int> interrupted{0};
  // The same flag goes to the signal side and to the terminal side, so both must get its address
  // before the screen starts. It is static, so that address stays valid until the process ends.
  cleanup_interrupt_flag(&interrupted);
  term_interrupt_key(&interrupted);
  term_select(TERM_CURSES);
  // A larger terminal shows more rows and columns of the grid.
  term_whole_window(1);
  edit_screen_init(&screen);
  const int status = edit_screen_run(&screen);
  // Status 2 is the one failure explained here; any other status but zero ends with
  // CLI_EXIT_FAILED and no further message from main.
  if (status == 2) {
    std::fprintf(stderr, "radedit: the terminal is smaller than 80 x 25; %s is as it was\n",
                 argv[next]);
    return CLI_EXIT_FAILED;
  }
  if (status != 0) return CLI_EXIT_FAILED;
  // Leaving with unsaved changes is not a failure: it is mentioned on standard error, and the exit
  // status is still CLI_EXIT_OK.
  if (edit_modified(screen.doc)) std::fprintf(stderr, "radedit: left without saving; %s is as it was\n", argv[next]);
  return CLI_EXIT_OK;
}
