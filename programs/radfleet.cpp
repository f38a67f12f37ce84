// radfleet PLAN ASSIGNMENTS: programs a fleet of radios from one plan, one
// cable each, all at once; each radio gets the values of its row of the
// assignment table and keeps its own serial number text unless its row
// gives one.
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backup/record.h"
#include "compare/compare.h"
#include "compare/readback.h"
#include "backup/backup.h"
#include "settings/settings.h"
#include "fleet/assign.h"
#include "fleet/report.h"
#include "fleet/run.h"
#include "fleet/sheet.h"
#include "sheet/save.h"
#include "platform/cleanup.h"
#include "platform/cli.h"
#include "platform/env.h"
#include "platform/ports.h"
#include "platform/term.h"
#include "screen/message.h"
#include "screen/table.h"
#include "text/text.h"
#include "writer/build.h"

namespace {

// Programs or compares many radios at once from one plan and a table with a row per radio.
// Everything that can be refused is checked first, in order: the command line, the plan, the
// table, the values that will not read back, the list of cables and the delivery sheet. Only then
// is the shared FleetRun prepared and started, while the main thread watches it and draws a table
// or prints events. Its stop flag links Ctrl-C with the running cables. The summary's status
// becomes the exit status, which a delivery sheet that fails to be written can still change.
constexpr const char* PROGRAM = "radfleet";
// Scripts can tell from the status what to mend: by the usage text, 3 means the plan or the table
// was read and refused, 7 that a file could not be read.
constexpr int FLEET_EXIT_REFUSED = CLI_EXIT_REFUSED;  // the plan or the table: no cable touched
constexpr int FLEET_EXIT_FILE = CLI_EXIT_FILE;        // the plan or the table cannot be read
constexpr int WATCH_INTERVAL_US = 100000;  // the table and the events, ten times a second

const char USAGE[] =
    "usage: radfleet [--port DEVICE]... [--dry-run] [--full] [--strict]\n"
    "                [--backup-dir DIR | --no-backup] PLAN ASSIGNMENTS\n"
    "       radfleet [--port DEVICE]... [--backup-dir DIR] --compare PLAN ASSIGNMENTS\n"
    "Programs every radio on the given cables at once from PLAN (a personality\n"
    "file or its text), each with its own row of ASSIGNMENTS (a CSV table).\n"
    "Each radio is read (its backup) and, under the same handshake, gets only\n"
    "the frames that differ from it; every byte is proved by that read or read\n"
    "back.\n"
    "  -p, --port DEVICE  a cable's serial device (repeat for each cable; without\n"
    "                     one, the devices of the table's port column); identical\n"
    "                     cables by their USB socket: /dev/serial/by-path/... or a\n"
    "                     position as radports shows it (1-1.2:1.0)\n"
    "  -n, --dry-run      check the plan and the table and touch no cable\n"
    "      --full         write all 192 frames and read the whole memory back\n"
    "      --compare      read every radio and print what a write of its plan\n"
    "                     would change, one line each; write nothing\n"
    "      --strict       a value a radio will not read back as written (of the\n"
    "                     plan or a row) is an error: no cable is touched\n"
    "      --backup-dir DIR  keep each radio's memory before the write in DIR\n"
    "      --no-backup    keep no copy of the radios (not advised)\n"
    "      --list-ports   list the serial devices and whether you may open them\n"
    "      --sheet FILE   write the delivery sheet at the end: a page to print\n"
    "                     (FILE.html) or a table (FILE.csv)\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "The table has a header row and one row per radio: radio_serial (the serial\n"
    "number text the radio holds now) or port (its cable) says which radio it is;\n"
    "serial, ko_star_id, radio_text_1 to radio_text_7 and any section.key of the\n"
    "text form give its values. A radio keeps its own serial text unless its row\n"
    "gives one; a radio that holds the serial its row gives is that row's radio.\n"
    "Ctrl-C stops every cable at a safe point; a second one at once.\n"
    "Exit status: 0 every radio programmed and verified, 1 not every one,\n"
    "2 usage, 3 the plan or the table refused, 7 a file that cannot be read;\n"
    "--compare: 0 every radio holds its plan, 11 a write would change one,\n"
    "1 a radio refused or not read.\n";

// What the command line asked for, filled by parse and only read afterwards. The plan and table
// pointers point into argv and are not owned.
struct Line {
  // In the order given and possibly with repeats; empty means that the table's port column names
  // the cables.
  std::vector<std::string> devices;
  int dry_run = 0;
  int compare = 0;
  int full = 0;
  int strict = 0;
  const char* plan = nullptr;
  const char* table = nullptr;
  const char* sheet = nullptr;
  CliBackup backup;
};

// -1 to go on, else the exit status.
int parse(int argc, char** argv, Line* line) {
  // Options without a letter get codes counting up from CLI_OPTION. They must differ from the
  // letters and from CLI_VERSION, since one switch takes them all.
  enum { OPT_LIST_PORTS = CLI_OPTION, OPT_SHEET, OPT_COMPARE, OPT_FULL, OPT_STRICT };
  static const struct option LONG_OPTIONS[] = {
      {"port", required_argument, nullptr, 'p'},
      {"dry-run", no_argument, nullptr, 'n'},
      {"backup-dir", required_argument, nullptr, CLI_BACKUP_DIR},
      {"no-backup", no_argument, nullptr, CLI_NO_BACKUP},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, CLI_VERSION},
      {"list-ports", no_argument, nullptr, OPT_LIST_PORTS},
      {"sheet", required_argument, nullptr, OPT_SHEET},
      {"compare", no_argument, nullptr, OPT_COMPARE},
      {"full", no_argument, nullptr, OPT_FULL},
      {"strict", no_argument, nullptr, OPT_STRICT},
      {nullptr, 0, nullptr, 0}};
  const char* argument = nullptr;
  for (int c; (c = cli_next(argc, argv, PROGRAM, "p:nh", LONG_OPTIONS, &argument)) != -1;) {
    const char* error = nullptr;
    // The backup options are offered to the shared handler first: below zero is an error with its
    // text, above zero means the option was taken, and zero leaves it to the switch below.
    const int taken = cli_take_backup(c, argument, &line->backup, &error);
    if (taken < 0) return cli_usage_error(PROGRAM, USAGE, error);
    if (taken > 0) continue;
    switch (c) {
      case 'p':
        // An empty name, as from an unset shell variable, is stopped here; it would otherwise
        // count as a cable and keep the table's port column from being used.
        if (argument[0] == '\0') return cli_usage_error(PROGRAM, USAGE, "the device name is empty");
        line->devices.push_back(argument);
        break;
      case 'n': line->dry_run = 1; break;
      case 'h': return cli_help(USAGE);
      case CLI_VERSION: return cli_version(PROGRAM);
      // Acts as soon as it is met: later options are not looked at, and no plan or table is
      // needed.
      case OPT_LIST_PORTS: ports_print(stdout); return CLI_EXIT_OK;
      case OPT_SHEET: line->sheet = argument; break;
      case OPT_COMPARE: line->compare = 1; break;
      case OPT_FULL: line->full = 1; break;
      case OPT_STRICT: line->strict = 1; break;
      default: return cli_usage_error(PROGRAM, USAGE, nullptr);
    }
  }
  // A compare reads every radio, writes none and delivers nothing.
  if (line->compare && (line->dry_run || line->full || line->sheet != nullptr || line->backup.none))
    return cli_usage_error(PROGRAM, USAGE,
                           "--compare reads the radios and writes nothing: not with --dry-run, "
                           "--full, --sheet or --no-backup");
  // The operands start here. For "radfleet -p X PLAN TABLE" argc is 5 and first is 3, which leaves
  // the two that are needed.
  const int first = cli_operands();
  if (argc - first != 2)
    return cli_usage_error(
        PROGRAM, USAGE,
        argc - first < 2 ? "a plan and an assignment table are needed" : "too many arguments");
  line->plan = argv[first];
  line->table = argv[first + 1];
  return -1;
}

// Messages go to standard error, which leaves standard output to the final table lines and the
// list of changes.
void say(const std::string& text) { std::fprintf(stderr, "%s: %s\n", PROGRAM, text.c_str()); }

// Whether TQ_PST has a value; set but empty counts as not set. The plan, the rows and the run all
// ask here, so they judge the readback by the same answer.
int pst_set() {
  const char* pst = env_lookup("TQ_PST");
  return pst != nullptr && pst[0] != '\0';
}

// Loads and checks the plan. Returns -1, or the exit status after saying why.
// What will not read back as written is said, the values a radio will hold
// otherwise as errors with `strict`, and those are counted into *readback.
int load_plan(const char* path, PersonalityFile& plan, int strict, size_t* readback) {
  PersonalitySource source;
  if (!personality_source_load(path, plan, source)) {
    // Errors inside a text are a refusal of the plan, while a failure of any other kind is a file
    // problem, and the two give different exit statuses.
    if (source.is_text) {
      for (const TextMessage& m : source.result.messages)
        std::fprintf(stderr, "%s\n", text_message_line(path, m).c_str());
      say(std::string(path) + ": " + std::to_string(source.result.errors) +
          " error(s) in the plan; no cable touched");
      return FLEET_EXIT_REFUSED;
    }
    say(personality_source_problem(path, source));
    return FLEET_EXIT_FILE;
  }
  // A binary plan cut short has loaded without an error, so its length is checked here, before the
  // build check looks at its contents.
  if (!source.is_text && source.bytes_read < PERS_SIZE) {
    say(std::string(path) + " holds " + std::to_string(source.bytes_read) + " of " +
        std::to_string(PERS_SIZE) + " bytes; no cable touched");
    return FLEET_EXIT_FILE;
  }
  BuildContext ctx;
  build_context_init(ctx);
  // The plan must build as it stands before any row is applied to it, so a fault of the plan is
  // reported once under its own name and not again for each row.
  if (!build_check_personality(plan, ctx)) {
    say(std::string(path) + ": refused: " + ctx.message + "; no cable touched");
    return FLEET_EXIT_REFUSED;
  }
  // What would not read back from the radios as the plan asks, at its place
  // in a text.
  std::vector<ReadbackNote> notes;
  // Nothing is refused for these notes here: they are printed and counted, and main decides once
  // the rows have added theirs.
  readback_check(plan, pst_set(), notes);
  for (const TextMessage& m : readback_messages(notes, source.result, strict))
    std::fprintf(stderr, "%s\n", text_message_line(path, m).c_str());
  // Adds 1 for a note about a value in the radio and 0 for one marked file_only: three notes with
  // one of them file_only raise the count by 2.
  for (const ReadbackNote& note : notes) *readback += !note.file_only;
  return -1;
}

// The cables: --port, else the table's port column (each device once).
std::vector<std::string> devices_of(const Line& line, const AssignmentSet& set) {
  // Ports on the command line replace the table's column entirely; the two lists are not merged.
  // Repeats are left in and meet main's check for one cable under two names.
  if (!line.devices.empty()) return line.devices;
  std::vector<std::string> devices;
  // Repeats are found by row.device, but the list gets row.port as written: two rows with the same
  // device give one entry, spelled as in the first of them.
  std::set<std::string> seen;
  for (const Assignment& row : set.rows)
    if (!row.port.empty() && seen.insert(row.device).second) devices.push_back(row.port);
  return devices;
}

// Runs the fleet with the live table on a terminal, or one line per event;
// the table's last state stays on the terminal.
int run_fleet(FleetRun& run) {
  // One flag serves both sides: the interrupt handling sets it and the fleet's shared state
  // carries it. It must be registered before fleet_start, so that a Ctrl-C during the start is not
  // missed.
  std::atomic<int>& stop = run.shared.stop;
  cleanup_signals_install();
  cleanup_interrupt_flag(&stop);
  // The table takes the terminal whatever its size.
  term_whole_window(1);
  screen_start();
  // Decided after screen_start, because only then is it known whether there is a screen image to
  // draw on. Without one the events are printed as lines.
  const bool lines = term_backend() == TERM_LINE || video_state.screen_image == nullptr;
  fleet_start(run);
  bool stopping = false;
  for (bool last = false; !last;) {
    // Read before the views and the events, so the pass that sees the end still collects what came
    // just before it. Read after them, an event arriving in between would be lost, as no further
    // pass would follow.
    last = run.done.load() != 0;
    const std::vector<CableView> now = fleet_views(run);
    // The local flag makes this a single announcement, though stop stays set for the remaining
    // passes; the table's bottom line changes with it.
    if (stop.load() && !stopping) {
      stopping = true;
      if (lines) say("stopping every cable at a safe point (Ctrl-C again ends at once)");
    }
    // Taken on every pass, also when the table is shown; there the events are dropped, since the
    // rows already show each cable's state.
    const std::vector<std::string> events = fleet_take_events(run);
    if (lines) {
      for (const std::string& event : events) say(event);
    } else {
      std::vector<std::vector<std::string>> rows;
      for (const CableView& v : now) rows.push_back(fleet_table_row(v));
      table_show(run.shared.compare ? "radfleet: comparing a fleet with its plan"
                                    : "radfleet: programming a fleet",
                 FLEET_COLUMNS, FLEET_COLUMN_COUNT, rows,
                 stopping ? "Stopping at a safe point; Ctrl-C again ends at once."
                          : "Ctrl-C stops every cable at a safe point.");
    }
    // The last pass does not wait, so the end is not held up by another tenth of a second.
    if (!last) usleep(WATCH_INTERVAL_US);
  }
  // The fleet is finished while the interrupt flag is still registered; only then is the flag
  // withdrawn, so Ctrl-C reaches the run until its end.
  fleet_finish(run);
  cleanup_interrupt_flag(nullptr);
  // The table and then the screen are closed before anything is printed, as the lines below belong
  // on the ordinary terminal.
  table_end();
  screen_end();
  if (!lines)
    for (const std::string& text : fleet_final_lines(fleet_views(run)))
      std::printf("%s\n", text.c_str());
  // What a write would change in each radio, on standard output.
  for (const std::string& text : fleet_change_lines(fleet_views(run)))
    std::printf("%s\n", text.c_str());
  // Standard output may be buffered and standard error is not: without the flush, the summary
  // could come out ahead of the lines printed before it when both go to one place.
  std::fflush(stdout);
  std::vector<std::string> summary;
  // The verdict is drawn from the final views, the rows no radio used and whether the run was
  // stopped; the summary lines explain the status that is returned.
  const int status = fleet_summary(fleet_views(run), run.unused_rows, stop.load() != 0, &summary,
                                   run.shared.compare != 0);
  for (const std::string& text : summary) say(text);
  return status;
}

}  // namespace

// Each check returns before the next begins, and no cable is used before fleet_prepare and
// run_fleet. A new check belongs above those two, where "no cable touched" is still true.
int main(int argc, char** argv) {
  // Each write's history row keeps what it changed, field by field.
  record_keep_changes(compare_memory_changes);
  Line line;
  const int ended = parse(argc, argv, &line);
  if (ended >= 0) return ended;
  const BackupOptions backup_options = {line.backup.folder, line.backup.none ? 1 : 0};

  // Static, like the run below, which keeps these objects off the stack and alive until the
  // process ends.
  static PersonalityFile plan;
  size_t readback = 0;  // values that will not read back as written
  const int refused = load_plan(line.plan, plan, line.strict, &readback);
  if (refused >= 0) return refused;
  AssignmentSet set;
  std::vector<std::string> errors;
  const int loaded = assignments_load(line.table, &set, &errors);
  // The rows are checked against the plan only if the table loaded; both steps add to the same
  // list, so one report covers either failure.
  if (!loaded || !assignments_check(plan, set, &errors)) {
    for (const std::string& error : errors) say(std::string(line.table) + ": " + error);
    say(std::string(line.table) + ": " + std::to_string(errors.size()) +
        " error(s); no cable touched");
    // rfind with position 0 can only match at the start, so this asks whether the first error
    // begins with "cannot read". If so the status is that of an unreadable file, else that of a
    // refused table.
    return !loaded && errors[0].rfind("cannot read", 0) == 0 ? FLEET_EXIT_FILE : FLEET_EXIT_REFUSED;
  }
  for (const AssignmentNote& note : assignments_readback(plan, set, pst_set())) {
    // With --strict, a note that concerns more than the file becomes an error and is counted; the
    // others stay warnings and add nothing.
    const bool error = line.strict && !note.file_only;
    say(std::string(line.table) + (error ? ": error: " : ": warning: ") + note.text);
    readback += error;
  }
  // Plan and rows are judged together: 2 values from the plan and 1 from a row give "3 value(s)".
  // All of them have been printed by now, so they can be mended in one go.
  if (line.strict && readback > 0) {
    say(std::to_string(readback) +
        " value(s) will not read back as written (--strict); no cable touched");
    return FLEET_EXIT_REFUSED;
  }
  const std::vector<std::string> devices = devices_of(line, set);
  // Ends before the check for an empty cable list, so a plan and table can be tried without naming
  // a port.
  if (line.dry_run) {
    say(std::string(line.plan) + " and " + line.table + ": " + std::to_string(set.rows.size()) +
        " row(s), every one builds; no cable touched (--dry-run)");
    return CLI_EXIT_OK;
  }
  if (devices.empty())
    return cli_usage_error(PROGRAM, USAGE,
                           "no cable: give --port DEVICE, or a port column in the table");
  // One cable under two names (a link and its device) would be opened
  // twice, and the second open would blame another program.
  for (size_t a = 0; a < devices.size(); a++) {
    // stat follows links, so a by-path link and the device it leads to give the same st_dev and
    // st_ino. A name that cannot be looked up is skipped and not refused here.
    struct stat first;
    if (stat(devices[a].c_str(), &first) != 0) continue;
    // Starting at a + 1 compares each pair once: for three devices 0 with 1, 0 with 2, then 1 with
    // 2.
    for (size_t b = a + 1; b < devices.size(); b++) {
      struct stat second;
      if (stat(devices[b].c_str(), &second) == 0 && first.st_dev == second.st_dev &&
          first.st_ino == second.st_ino)
        return cli_usage_error(PROGRAM, USAGE,
                               (devices[a] + " and " + devices[b] + " are one cable").c_str());
    }
  }

  char directory[SETTINGS_DIRECTORY_SIZE];
  // Without a settings directory the name is made empty, so backup_place gets a terminated string
  // in either case.
  if (!settings_program_directory(directory, sizeof directory)) directory[0] = 0;
  static FleetRun run;
  backup_place(backup_options, directory, &run.shared.place);
  // A warning about the backup place is only passed on; the run continues.
  if (run.shared.place.warning[0] != '\0') say(std::string("warning: ") + run.shared.place.warning);
  char full[BACKUP_PATH_SIZE];
  run.shared.source = realpath(line.plan, full) != nullptr ? full : line.plan;
  run.shared.table = realpath(line.table, full) != nullptr ? full : line.table;
  run.shared.pst_set = pst_set();
  run.shared.compare = line.compare;
  run.shared.full = line.full;
  // A sheet that could not be written is known before any radio is.
  std::string sheet_problem;
  if (line.sheet && !sheet_check(line.sheet, sheet_kind_of(line.sheet), &sheet_problem)) {
    say("the delivery sheet: " + sheet_problem + "; no cable touched");
    return FLEET_EXIT_FILE;
  }
  // Comes after the shared fields are filled and before the run starts; the plan, the rows and the
  // cables are brought together here.
  fleet_prepare(run, plan, set, devices);
  const int status = run_fleet(run);
  // The sheet is written whatever the run's status, so a fleet that was only partly programmed
  // gets one too.
  if (line.sheet) {
    std::string message;
    if (fleet_sheet_save(run, run.shared.source, run.shared.table, line.sheet, &message))
      say(std::string("delivery sheet: ") + line.sheet);
    else {
      say("the delivery sheet was not written: " + message);
      // A missing sheet turns only a success into a file error; a run that already failed keeps
      // its own status, which says more.
      if (status == CLI_EXIT_OK) return FLEET_EXIT_FILE;
    }
  }
  return status;
}
