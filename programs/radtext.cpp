// radtext: the personality file as a text a person writes and reviews.
//   radtext export FILE [OUT]           personality file -> text
//   radtext import TEXT OUT             text -> personality file
//   radtext check TEXT                  the import's checks only
//   radtext new --type T --range R [OUT]  a starting text without a radio
//   radtext diff A B                    what B changes against A, field by field
//   radtext export --channels OUT.csv FILE       the channel table as CSV
//   radtext import --channels TABLE.csv PLAN OUT  a plan with the table's channels
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <getopt.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/encoding.h"
#include "compare/compare.h"
#include "compare/readback.h"
#include "data/personality.h"
#include "platform/cli.h"
#include "platform/store.h"
#include "text/csv.h"
#include "text/table.h"
#include "text/text.h"

namespace {

// Turns a personality between its binary file, an editable text and a channel table, and also
// checks a text, starts a new one or compares two inputs. main reads the options, picks a command
// by name and operand count, and returns the exit status of the do_ function it calls. Each of
// those loads its input fully into a PersonalityFile or another local object, then makes its
// checks, and only then hands finished bytes to write_out, so a failed load leaves the output
// untouched. Nothing is shared between commands except these helpers. Findings go to standard
// error, which keeps standard output free for the result.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;  // errors in the text, a file that cannot be read or written
constexpr int EXIT_DIFFERENT = 1;  // diff: the two differ
constexpr int EXIT_TROUBLE = 2;    // diff: a usage error, or an input that cannot be read

// The limits 0 to 3 and 0 to 10 are repeated in the messages of do_new, and the option names in
// the table in main; change them together.
const char USAGE[] =
    "usage: radtext export FILE [OUT]            personality file -> text (standard output without OUT)\n"
    "       radtext import TEXT OUT              text -> personality file\n"
    "       radtext check [--strict] TEXT        check a text as import does, and what would\n"
    "                                            not read back from a radio; write nothing\n"
    "       radtext new --type T --range R [OUT] a starting text for a radio type and range\n"
    "       radtext diff [--porcelain] A B       what B changes against A, one line a field\n"
    "                                            (files, texts or radio images, in any pair)\n"
    "       radtext export --channels OUT.csv FILE\n"
    "                                            the channels as a table (CSV) for a spreadsheet\n"
    "       radtext import --channels TABLE.csv PLAN OUT\n"
    "                                            PLAN (either form) with the table's modes and\n"
    "                                            channels -> personality file\n"
    "\n"
    "  -t, --type T     radio type: 0 to 3 or its name: 0 \"LOM Scan (4 Key)\",\n"
    "                   1 \"LOM System (16 Key)\", 2 \"RXN Scan (4 Key)\", 3 \"RXN System (16 Key)\"\n"
    "  -r, --range R    frequency range: 0 to 10 or its name as the text writes it or as\n"
    "                   radprint prints it: 0 \"136 - 160\" (\"VHF - 136 - 160\"), 1 \"150 - 174\",\n"
    "                   2 \"403 - 423\" (UHF), 3 \"410 - 430\", 4 \"420 - 440\", 5 \"440 - 460\",\n"
    "                   6 \"450 - 470\", 7 \"470 - 488\", 8 \"482 - 500\", 9 \"494 - 512\",\n"
    "                   10 \"806 - 870\" (800)\n"
    "  -c, --channels TABLE  the channel table (CSV) to write or to read\n"
    "      --porcelain  diff: one tab-separated change a line (name, before, after)\n"
    "      --strict     check: warnings are errors\n"
    "  -h, --help       this text\n"
    "      --version    the version\n"
    "\n"
    "radwrite and radprint take a text wherever they take a personality file.\n"
    "diff exits 0 when the two are the same, 1 when they differ, 2 for a wrong command\n"
    "line or an input that cannot be read.\n";

// The result is the exit status, so callers return it directly. main passes a null reason when
// cli_next yields a code it has no case for.
int usage_error(const char* why) { return cli_usage_error("radtext", USAGE, why); }

// The path is printed as the user gave it, in front of each finding. Warnings come through here as
// well as errors, so a call does not mean that the load failed.
void print_messages(const char* file, const TextResult& result) {
  for (const TextMessage& m : result.messages)
    std::fprintf(stderr, "%s\n", text_message_line(file, m).c_str());
}

// 1 when `a` and `b` name the same existing file.
int same_file(const char* a, const char* b) {
  // Device and inode are compared rather than the spelling, so "a.per", "./a.per", a hard link and
  // a symbolic link to it all count as one file. If either path cannot be examined the answer is
  // 0, which lets an output that does not exist yet pass.
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A link at `out` is followed only to the user's own file (see
// store_link): 1 after the refusal when it is not.
int link_refused(const char* out) {
  char target[PATH_MAX];
  if (store_link(out, target, sizeof target) != STORE_LINK_FOREIGN) return 0;
  // Room for two full paths, the link and its target, plus the wording around them.
  char refusal[2 * PATH_MAX + 128];
  store_link_refusal(out, target, refusal, sizeof refusal);
  std::fprintf(stderr, "radtext: %s; nothing written\n", refusal);
  return 1;
}

// Refuses an output that would destroy the other form of the personality
// (arguments given the wrong way round): an existing file whose form is not
// the one about to be written. 1 when `out` may be written.
int output_allowed(const char* in, const char* out, int writing_text) {
  // The link is judged before anything is opened or compared through it, since the calls below
  // follow links.
  if (link_refused(out)) return 0;
  // Without this, an export onto its own input would replace the only copy of the source with its
  // other form.
  if (same_file(in, out)) {
    std::fprintf(stderr, "radtext: %s is the input itself; it is left as it is\n", out);
    return 0;
  }
  std::string existing;
  struct stat info;
  // Nothing can be examined at the path, usually because it does not exist yet, so there is no
  // content to protect.
  if (stat(out, &info) != 0) return 1;
  if (!S_ISREG(info.st_mode)) return 1;  // the store refuses it with its reason
  // An empty file, or one that cannot be read within the size limit, shows no form to compare, so
  // it does not block the write here.
  if (!store_read_file(out, TEXT_MAX_SIZE, existing) || existing.empty()) return 1;
  // Exporting (writing_text 1) over an earlier text gives 1 != 1, so the text may be replaced;
  // over a binary file it gives 0 != 1 and is refused. Importing (0) works the other way round.
  if (text_is_text_form(existing.data(), existing.size()) != writing_text) {
    std::fprintf(stderr,
                 "radtext: %s holds a %s; it is left as it is (arguments the wrong way round?)\n",
                 out, writing_text ? "binary personality file" : "personality text");
    return 0;
  }
  return 1;
}

// A null `out` means standard output; otherwise store_file gets the complete buffer in one call.
// Returns an exit status, not a truth value, so callers can return it as it is.
int write_out(const char* out, const void* data, size_t size) {
  if (!out) {
    const size_t n = std::fwrite(data, 1, size, stdout);
    // fwrite may only have filled the stdio buffer, so a full disk or closed pipe can first show
    // at the flush. Zero bytes are a success: 0 written equals 0 asked for.
    if (n != size || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "radtext: cannot write to standard output: %s\n", std::strerror(errno));
      return EXIT_FAILED;
    }
    return EXIT_OK;
  }
  if (!store_file(out, data, size)) {
    std::fprintf(stderr, "radtext: cannot store %s: %s; nothing changed\n", out,
                 std::strerror(errno));
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

int do_export(const char* in, const char* out) {
  PersonalityFile pf;
  PersonalitySource source;
  // `source` is used after a failure too: is_text tells whether the text's own findings explain it
  // or a single problem line does.
  if (!personality_source_load(in, pf, source)) {
    if (source.is_text) {
      print_messages(in, source.result);
      std::fprintf(stderr, "radtext: %s: %d error(s); nothing written\n", in, source.result.errors);
    } else {
      std::fprintf(stderr, "radtext: %s\n", personality_source_problem(in, source).c_str());
    }
    return EXIT_FAILED;
  }
  // A wrong length is only warned about here and the export goes on, while radwrite refuses such a
  // file. The length of a text says nothing about PERS_SIZE, so texts are left out.
  if (!source.is_text && source.size != PERS_SIZE)
    std::fprintf(stderr, "radtext: warning: %s holds %ld bytes, not %d; %s\n", in, source.size,
                 PERS_SIZE,
                 source.size < PERS_SIZE ? "the missing bytes are taken as zero"
                                         : "only the first 14060 are read");
  // Standard output has no file to protect, so the check is made only when OUT was given.
  if (out && !output_allowed(in, out, 1)) return EXIT_FAILED;
  std::string text;
  text_export(pf, text);
  return write_out(out, text.data(), text.size());
}

// Reads and imports a text; 0 after its messages when it does not import.
int load_text(const char* path, PersonalityFile& pf, TextResult& result) {
  std::string bytes;
  if (!store_read_file(path, TEXT_MAX_SIZE, bytes)) {
    std::fprintf(stderr, "radtext: cannot read %s: %s\n", path, std::strerror(errno));
    return 0;
  }
  // Asked before the text test, because an image would otherwise be reported as just a binary
  // file, with the advice to export it.
  if (text_is_radio_image(bytes.data(), bytes.size())) {
    std::fprintf(stderr, "radtext: %s\n", text_radio_image_note(path).c_str());
    return 0;
  }
  if (!text_is_text_form(bytes.data(), bytes.size())) {
    std::fprintf(stderr,
                 "radtext: %s is %s, not a personality text (radtext export makes one from it)\n",
                 path, bytes.empty() ? "empty" : "a binary file");
    return 0;
  }
  // Messages are printed whether or not the import succeeds, since a text that imports can still
  // carry warnings. The error count is added only on failure.
  const int ok = text_import(bytes.data(), bytes.size(), pf, result);
  print_messages(path, result);
  if (!ok) std::fprintf(stderr, "radtext: %s: %d error(s)\n", path, result.errors);
  return ok;
}

int do_import(const char* in, const char* out) {
  PersonalityFile pf;
  TextResult result;
  if (!load_text(in, pf, result)) {
    std::fprintf(stderr, "radtext: nothing written; %s is as it was\n", out);
    return EXIT_FAILED;
  }
  // Checked only after the text has imported, so errors in the text are reported first.
  if (!output_allowed(in, out, 0)) return EXIT_FAILED;
  // The binary form is written at exactly PERS_SIZE bytes, whatever the length of the text.
  return write_out(out, personality_bytes(pf), PERS_SIZE);
}

// The import's checks, then what would not read back from a radio as
// written, each as a warning at its place (errors with --strict).
int do_check(const char* in, int strict) {
  // A text that does not import ends the check at once, since there is then no sound personality
  // to test for read-back. Otherwise the findings and the summary are printed before the status is
  // decided, so a failing check still shows them.
  PersonalityFile pf;
  TextResult result;
  if (!load_text(in, pf, result)) return EXIT_FAILED;
  std::vector<ReadbackNote> notes;
  // radwrite passes its TQ_PST setting in place of this 0, so check does not take that setting
  // into account.
  const int built = readback_check(pf, 0, notes);
  // What only the file keeps stays a warning under --strict.
  int warnings = 0;
  // Counted from the findings themselves, not from the list printed below, where --strict turns
  // warnings into errors. Two warnings from the text and three read-back warnings, one of them
  // file_only, give 2 + 2 = 4.
  for (const TextMessage& m : result.messages) warnings += !m.is_error;
  for (const ReadbackNote& note : notes) warnings += !note.is_error && !note.file_only;
  for (const TextMessage& m : readback_messages(notes, result, strict))
    std::fprintf(stderr, "%s\n", text_message_line(in, m).c_str());
  // The range comes from the file's data and may be outside the table, so each use of FREQ_RANGES
  // below is guarded and falls back to "?".
  const int range = personality_range(pf);
  const unsigned type = personality_byte(pf, PF_RADIO_TYPE);
  // The summary goes to standard output and the findings to standard error, so a script can take
  // them apart.
  std::printf("%s: %d channels in %d modes, %s, range %d (%s %s)%s\n", in,
              personality_total_channels(pf), personality_mode_count(pf),
              radio_model_name(int(type), "no such type"), range,
              freq_range_valid(range) ? FREQ_RANGES[range].band : "?",
              freq_range_valid(range) ? FREQ_RANGES[range].text : "?",
              result.raw_bytes ? "; with [raw] bytes" : "");
  // A failed read-back check fails the command with or without --strict.
  if (!built) return EXIT_FAILED;
  if (strict && warnings) {
    std::fprintf(stderr, "radtext: %s: %d warning(s), errors under --strict\n", in, warnings);
    return EXIT_FAILED;
  }
  return EXIT_OK;
}

// The loaded personality of either form, or 0 after saying why not.
int load_either(const char* path, PersonalityFile& pf) {
  // Unlike load_text this takes a binary file as well, and it prints a text's findings only when
  // the load fails.
  PersonalitySource source;
  if (personality_source_load(path, pf, source)) return 1;
  if (source.is_text) {
    print_messages(path, source.result);
    std::fprintf(stderr, "radtext: %s: %d error(s)\n", path, source.result.errors);
  } else {
    std::fprintf(stderr, "radtext: %s\n", personality_source_problem(path, source).c_str());
  }
  return 0;
}

int do_export_channels(const char* in, const char* table) {
  PersonalityFile pf;
  if (!load_either(in, pf)) return EXIT_FAILED;
  // The table would otherwise replace the personality it was made from.
  if (same_file(in, table)) {
    std::fprintf(stderr, "radtext: %s is the input itself; it is left as it is\n", table);
    return EXIT_FAILED;
  }
  std::string out;
  text_table_export(pf, out);
  return write_out(table, out.data(), out.size());
}

int do_import_channels(const char* table, const char* plan, const char* out) {
  PersonalityFile pf;
  if (!load_either(plan, pf)) {
    std::fprintf(stderr, "radtext: nothing written\n");
    return EXIT_FAILED;
  }
  std::string data;
  if (!store_read_file(table, CSV_MAX_SIZE, data)) {
    std::fprintf(stderr, "radtext: cannot read %s: %s; nothing written\n", table,
                 std::strerror(errno));
    return EXIT_FAILED;
  }
  std::vector<TableFault> faults;
  // The table is applied to the loaded plan in memory. On a fault the function returns before
  // write_out, so whatever was already changed in `pf` is dropped and PLAN itself stays as it was.
  // All collected faults are listed, not just the first.
  if (!text_table_import(data.data(), data.size(), pf, &faults)) {
    for (const TableFault& fault : faults)
      std::fprintf(stderr, "%s\n", text_table_fault_line(table, fault).c_str());
    std::fprintf(stderr, "radtext: %s: %zu fault(s); nothing written\n", table, faults.size());
    return EXIT_FAILED;
  }
  if (same_file(table, out) || !output_allowed(plan, out, 0)) return EXIT_FAILED;
  // The result is binary even when PLAN was a text.
  return write_out(out, personality_bytes(pf), PERS_SIZE);
}

int do_new(const char* type_word, const char* range_word, const char* out) {
  // A missing option and an unknown name both become -1; the null test on the word then picks
  // which of the two messages is shown.
  const int type = type_word ? text_type_of_name(type_word) : -1;
  const int range = range_word ? text_range_of_name(range_word) : -1;
  if (type < 0)
    return usage_error(type_word ? "--type names no radio type (0 to 3)" : "new needs --type");
  if (range < 0)
    return usage_error(range_word ? "--range names no frequency range (0 to 10)"
                                  : "new needs --range");
  struct stat info;
  if (out && link_refused(out)) return EXIT_FAILED;
  // Stricter than export: any existing OUT is refused, even an earlier text, because a starting
  // text could wipe out edited work.
  if (out && stat(out, &info) == 0) {
    std::fprintf(stderr, "radtext: %s exists; new does not replace a file\n", out);
    return EXIT_FAILED;
  }
  std::string text;
  text_new(type, range, text);
  return write_out(out, text.data(), text.size());
}

// Uses its own statuses: 1 already means that the inputs differ, so trouble must be 2.
int do_diff(const char* a, const char* b, int porcelain) {
  CompareInput in[2];
  const char* paths[2] = {a, b};
  for (int i = 0; i < 2; i++) {
    std::string error;
    if (!compare_load(paths[i], in[i], error)) {
      std::fprintf(stderr, "radtext: cannot compare: %s\n", error.c_str());
      return EXIT_TROUBLE;
    }
  }
  std::vector<Change> changes;
  compare_inputs(in[0], in[1], changes);
  std::string out;
  // The inner += returns `out`, so the newline lands after the line just added. With no changes
  // `out` stays empty, nothing is printed and the status is 0.
  for (const Change& change : changes)
    (out += porcelain ? compare_porcelain(change) : compare_line(change)) += '\n';
  // write_out reports failure as 1, which a caller of diff would read as "different", so it is
  // turned into EXIT_TROUBLE.
  if (write_out(nullptr, out.data(), out.size()) != EXIT_OK) return EXIT_TROUBLE;
  return changes.empty() ? EXIT_OK : EXIT_DIFFERENT;
}

}  // namespace

int main(int argc, char** argv) {
  // 'P' and 'S' are missing from the short option string below, so --porcelain and --strict exist
  // only in their long form.
  const option options[] = {{"type", required_argument, nullptr, 't'},
                            {"range", required_argument, nullptr, 'r'},
                            {"porcelain", no_argument, nullptr, 'P'},
                            {"strict", no_argument, nullptr, 'S'},
                            {"channels", required_argument, nullptr, 'c'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, CLI_VERSION},
                            {nullptr, 0, nullptr, 0}};
  const char* type = nullptr;
  const char* range = nullptr;
  int porcelain = 0;
  int strict = 0;
  const char* channels = nullptr;
  // Options may stand before or after the command and its files; "--" ends them.
  for (;;) {
    const char* argument = nullptr;
    const int c = cli_next(argc, argv, "radtext", "t:r:c:h", options, &argument);
    if (c == -1) break;
    switch (c) {
      case 't': type = argument; break;
      case 'r': range = argument; break;
      case 'P': porcelain = 1; break;
      case 'S': strict = 1; break;
      case 'c': channels = argument; break;
      case 'h': return cli_help(USAGE);
      case CLI_VERSION: return cli_version("radtext");
      default: return usage_error(nullptr);
    }
  }
  // Valid only after the option loop has ended; it gives the index of the first operand, which is
  // the command.
  int next = cli_operands();
  if (next >= argc) return usage_error("no command given");
  const std::string command = argv[next++];
  // Counts the files after the command: "import PLAN OUT" leaves 2, with args[0] the PLAN and
  // args[1] the OUT.
  const int left = argc - next;
  char** args = argv + next;
  if (command != "new" && (type || range)) return usage_error("--type and --range belong to new");
  // Handled before the plain commands because the same counts mean something else here: "export
  // FILE" writes its table to the option's argument, not to standard output.
  if (channels) {
    if (command == "export" && left == 1) return do_export_channels(args[0], channels);
    if (command == "import" && left == 2) return do_import_channels(channels, args[0], args[1]);
    // Reached only when neither form matched, so what remains is either a wrong command or a wrong
    // number of files.
    if (command != "export" && command != "import")
      return usage_error("--channels belongs to export and import");
    return usage_error(command == "export" ? "export --channels OUT.csv takes one FILE"
                                           : "import --channels TABLE.csv takes PLAN and OUT");
  }
  if (command != "diff" && porcelain) return usage_error("--porcelain belongs to diff");
  if (command != "check" && strict) return usage_error("--strict belongs to check");
  if (command == "diff") {
    if (left != 2) return usage_error("diff takes two files");
    return do_diff(args[0], args[1], porcelain);
  }
  if (command == "export" && (left == 1 || left == 2))
    return do_export(args[0], left == 2 ? args[1] : nullptr);
  if (command == "import" && left == 2) return do_import(args[0], args[1]);
  if (command == "check" && left == 1) return do_check(args[0], strict);
  // do_new itself reports a missing --type or --range; only the file count is tested here.
  if (command == "new" && left <= 1) return do_new(type, range, left == 1 ? args[0] : nullptr);
  // A known command gets this far only with a wrong count: "export a b c" leaves 3, matches no
  // line above and ends at the last message.
  if (command != "export" && command != "import" && command != "check" && command != "new")
    return usage_error(("unknown command " + command).c_str());
  return usage_error("wrong number of files");
}
