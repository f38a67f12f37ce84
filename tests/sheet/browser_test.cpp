// The sheets as a real browser prints them: headless Chromium turns each
// page into a PDF, pdftotext reads its text and pdftoppm draws its pages.
// The browser runs once per sheet for the whole binary; without Chromium or
// the PDF tools every test is skipped with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/personality.h"
#include "platform/store.h"
#include "sheet/fleet.h"
#include "sheet/job.h"
#include "sheet/service.h"
#include "tests/sheet/fixture.h"
#include "tests/support/files.h"

namespace {

using tq_test::shell;
using tq_test::shell_quote;

// Where a program is on PATH ("" when it is not).
std::string find_program(const std::string& name) {
  // The shell prints the path and a newline when it finds the program, and nothing otherwise. The
  // trimming below makes the result usable as a path and lets callers test it with empty().
  std::string path = shell("command -v " + shell_quote(name) + " 2>/dev/null");
  while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
  return path;
}

// The browser: $TQ_CHROMIUM, else chromium on PATH.
std::string find_browser() {
  std::string set = tq_test::environment_or("TQ_CHROMIUM", "");
  // The variable wins without a check that it names a program that can be run; a wrong one shows
  // later as a sheet with no pages.
  if (!set.empty()) return set;
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    std::string path = find_program(name);
    if (!path.empty()) return path;
  }
  return "";
}

// What came of one sheet. html and pdf are paths in the temporary directory, while text is the
// content itself. Both counts stay 0 when the browser printed nothing.
struct Printed {
  std::string html;  // the page
  std::string pdf;   // what the browser printed
  std::string text;  // pdftotext of it
  int pages = 0;
  int pngs = 0;  // pages pdftoppm drew
};

// Prints the three sheets once in SetUpTestSuite and lets the tests read the results. The members
// are static because googletest makes a new fixture object for each test; the tests must leave
// them unchanged, as they are shared.
class SheetBrowser : public ::testing::Test {
 protected:
  // Empty means that the browser and all tools were found; otherwise it holds the reason SetUp
  // gives for skipping.
  static inline std::string missing;
  static inline tq_test::TempDir* dir = nullptr;
  static inline Printed service, job, fleet;
  static inline RadioImage after, before;
  static inline PersonalityFile plan;

  // Fills `out` rather than returning it, because ASSERT_TRUE can only be used in a function that
  // returns void.
  static void print(const std::string& name, const std::string& page, Printed& out) {
    out.html = dir->path() + "/" + name + ".html";
    out.pdf = dir->path() + "/" + name + ".pdf";
    ASSERT_TRUE(tq_test::write_file(out.html, page));
    std::string flags =
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --no-pdf-header-footer";
    if (geteuid() == 0) flags += " --no-sandbox";  // a browser refuses to start as root without it
    // The browser's output and exit status are dropped; a failed run is noticed by its page count.
    // A profile inside the temporary directory keeps the run apart from the user's own browser
    // profile.
    shell(shell_quote(find_browser()) + flags + " --user-data-dir=" +
          shell_quote(dir->path() + "/profile") + " --print-to-pdf=" + shell_quote(out.pdf) + " " +
          shell_quote("file://" + out.html) + " >/dev/null 2>&1");
    out.text = shell("pdftotext " + shell_quote(out.pdf) + " - 2>/dev/null");
    // sed leaves just the number of the "Pages:" line. With no PDF the text is empty and atoi
    // gives 0.
    out.pages = std::atoi(
        shell("pdfinfo " + shell_quote(out.pdf) + " 2>/dev/null | sed -n 's/^Pages: *//p'")
            .c_str());
    shell("pdftoppm -r 60 -png " + shell_quote(out.pdf) + " " +
          shell_quote(dir->path() + "/" + name));
    // pdftoppm names its pictures after the prefix, a hyphen and the page number, such as
    // service-1.png, so counting those names counts the pages drawn.
    out.pngs = std::atoi(
        shell("ls " + shell_quote(dir->path()) + " | grep -c '^" + name + "-.*\\.png$'").c_str());
  }

  static void SetUpTestSuite() {
    if (find_browser().empty())
      missing = "no Chromium (install chromium, or set TQ_CHROMIUM)";
    else
      for (const char* tool : {"pdftotext", "pdfinfo", "pdftoppm"})
        if (find_program(tool).empty())
          missing = std::string("no ") + tool + " (install poppler-utils)";
    // Nothing has been made yet, so `dir` stays null, and deleting null in TearDownTestSuite does
    // nothing.
    if (!missing.empty()) return;
    dir = new tq_test::TempDir("sheet-browser-");

    // A whole radio: the example system plan built around hand tracking data.
    ASSERT_TRUE(personality_load(TQ_TEST_SOURCE_DIR "/examples/vhf_system.tqp", plan));
    std::memset(before.bytes, 0, sizeof before.bytes);
    before.bytes[0] =
        image_type_range_byte(personality_byte(plan, PF_RADIO_TYPE), personality_range(plan));
    sheet_fixture::hand_tracking(before);
    BuildContext ctx;
    // The image is built from a copy, so `plan` stays as loaded for the test that walks its
    // channels.
    PersonalityFile copy = plan;
    ASSERT_TRUE(build_image(copy, before, 0, ctx)) << ctx.message;
    std::memcpy(before.bytes + IMAGE_SERIAL_NUMBER, "417RXN2093", 10);
    after = before;
    // hand_tracking left C0 here. This byte and the one channel bit flipped below are the only
    // differences between the images, hence the "1 tracking point and 1 channel level" expected on
    // the page.
    after.bytes[6121] = 0xC4;  // high power, high point: aligned on the bench
    after.bytes[IMAGE_CHANNEL_AREA + 15] ^= 0x01;

    std::string page;
    sheet_service(page, ServiceSheet{&after, "after.img", &before, "before.img", "2026-12-31"});
    print("service", page, service);

    HistoryRow row;
    row.id = 42;
    row.time = "2026-12-31T09:30:00Z";
    row.program = "radwrite";
    row.operation = "write";
    row.port = "/dev/ttyUSB0";
    row.serial = "417RXN2093";
    row.radio_type = "RXN System (16 Key)";
    row.freq_range = "150 - 174";
    row.sha256_before = std::string(64, 'a');
    row.sha256_after = std::string(64, 'b');
    row.source = "vhf_system.txt";
    row.outcome = "written to the radio and verified";
    row.radio_state = "as written";
    row.backup = "/srv/backups/417RXN2093-20261231T093000Z.img";
    // One string serves all three pages, so it is emptied before the next sheet is written to it.
    page.clear();
    sheet_job(page, row, "2026-12-31");
    print("job", page, job);

    FleetSheet fs;
    fs.plan = "fleet_plan.txt";
    fs.plan_sha256 = std::string(64, 'c');
    fs.table = "fleet.csv";
    fs.printed = "2026-12-31";
    for (int k = 0; k < 4; ++k) {
      std::string n = std::to_string(k);
      fs.radios.push_back(
          {"/dev/ttyUSB" + n, "417RXN209" + n, "LCF-E1" + n, "line " + std::to_string(k + 2),
           std::to_string(1201 + k), "Engine 1" + n + ", Station " + n, "192 of 192",
           k == 3 ? "untouched: another frequency range" : "programmed and verified",
           "/srv/backups/417RXN209" + n + ".img"});
    }
    page.clear();
    sheet_fleet_html(page, fs);
    print("fleet", page, fleet);
  }

  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  void SetUp() override {
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
};

// The text of a PDF with its runs of blanks made one.
std::string squeezed(const std::string& text) {
  // pdftotext breaks lines and pages where the layout does, so a cell's words may be parted by
  // newlines or form feeds. With each run made one blank, "and\n  verified" is found as "and
  // verified". Blanks at the start are dropped.
  std::string out;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\f') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// Every cell of every table of `html` (the text between <td> and </td>,
// entities of the cells used here undone).
std::vector<std::string> cells_of(const std::string& html) {
  std::vector<std::string> cells;
  for (size_t at = html.find("<td"); at != std::string::npos; at = html.find("<td", at + 1)) {
    // Skips to the end of the opening tag, so a cell with a class attribute yields its content
    // alone.
    size_t start = html.find('>', at) + 1;
    std::string cell = html.substr(start, html.find("</td>", start) - start);
    for (auto [entity, ch] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&#39;", "'"}})
      for (size_t p; (p = cell.find(entity)) != std::string::npos;)
        cell.replace(p, entity.size(), ch);
    // An empty cell would be found in any text and prove nothing.
    if (!cell.empty()) cells.push_back(cell);
  }
  return cells;
}

TEST_F(SheetBrowser, ServiceReportPrintsEveryValueOnItsPages) {
  // Stops here when there is no PDF, since each check below would then fail for the same reason.
  ASSERT_GT(service.pages, 0) << "the browser printed nothing";
  EXPECT_GE(service.pages, 2);
  EXPECT_LE(service.pages, 6);
  EXPECT_EQ(service.pngs, service.pages);
  std::string text = squeezed(service.text);
  EXPECT_NE(text.find("417RXN2093"), std::string::npos);
  // Modes and channels count from 1, so both loops include the last number. Channels without a
  // name are passed over.
  for (int m = 1; m <= personality_mode_count(plan); ++m)
    for (int c = 1; c <= personality_channel_count(plan, m); ++c) {
      char name[PCH_NAME_SIZE + 1] = "";
      if (channel_name(*personality_channel(plan, m, c), name) && name[0]) {
        EXPECT_NE(text.find(name), std::string::npos) << name;
      }
    }
  for (const std::string& cell : cells_of(tq_test::read_text(service.html)))
    EXPECT_NE(text.find(cell), std::string::npos) << cell;
  EXPECT_NE(text.find("1 tracking point and 1 channel level"), std::string::npos);
}

TEST_F(SheetBrowser, JobAndFleetSheetsAreOnePageEachWithEveryValue) {
  for (const Printed* p : {&job, &fleet}) {
    SCOPED_TRACE(p->html);
    ASSERT_EQ(p->pages, 1);
    EXPECT_EQ(p->pngs, 1);
    std::string text = squeezed(p->text);
    for (const std::string& cell : cells_of(tq_test::read_text(p->html)))
      EXPECT_NE(text.find(cell), std::string::npos) << cell;
  }
  std::string job_text = squeezed(job.text);
  // cells_of sees only table cells, so these values are looked for by themselves, wherever on the
  // sheet they stand.
  for (const char* value :
       {"417RXN2093", "2026-12-31T09:30:00Z", "written to the radio and verified",
        "/srv/backups/417RXN2093-20261231T093000Z.img"})
    EXPECT_NE(job_text.find(value), std::string::npos) << value;
}

}  // namespace
