/*
 * Checks the printed personality report at two levels. The Report tests mostly fill a record in
 * memory with blank(), print it to a string with report_of() and search the text or the channel
 * listing cut out by listing_of(). The Program tests put files in a directory of their own and
 * call report_main through run(), then check status, error text and output file; one starts the
 * built program through a shell instead. The report date is fixed, so that text can be compared
 * with stored files. blank() hands out one shared record, so a test must be done with it before
 * asking again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/encoding.h"
#include "report/report.h"
#include "writer/build.h"
#include "tests/support/files.h"

namespace {

// Month, day and years since 1900: the same day that the Program fixture sets through the
// environment.
const ReportDate DATE = {4, 21, 94};

// A file that cannot be opened yields a text naming its path, so a failed comparison shows which
// file was missing.
std::string read_all(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "<cannot open " + path + ">";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

// The function returns void because the ASSERT macros need that; a failure ends only this function
// and the calling test runs on. A count of zero still leaves an empty file behind.
void write_all(const std::string& path, const void* bytes, size_t count) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (count) {
    ASSERT_EQ(fwrite(bytes, 1, count, f), count);
  }
  fclose(f);
}

// The environment variable wins over the directory compiled in, so the tests can run against a
// source tree that has moved. An empty name gives the root itself.
std::string source_path(const char* relative) {
  const char* root = getenv("TQ_SOURCE_DIR");
  return std::string(root ? root : TQ_TEST_SOURCE_DIR) + "/" + relative;
}

// The report of `pf` as text.
std::string report_of(const PersonalityFile& pf, const char* name = "radio.tqp") {
  // The stream allocates the buffer and sets both variables; they are dependable only once it is
  // flushed or closed, and the buffer must be freed here. That is why the string is built after
  // fclose.
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(report_print(out, pf, name, DATE), 1);
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

// The channel listing: the text between the two form feeds.
std::string listing_of(const std::string& report) {
  size_t first = report.find('\f');
  size_t last = report.rfind('\f');
  // With no form feed the first search fails, and with just one both searches meet at the same
  // place. Neither encloses a listing.
  if (first == std::string::npos || last == first) return "<no form feeds>";
  // For "a\fb\fc" the form feeds are at 1 and 3, so one character is taken from position 2: "b".
  return report.substr(first + 1, last - first - 1);
}

// The search moves on by one character after a match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The record is static, so a later call wipes what an earlier reference or channel pointer refers
// to. Type and range go in unchecked, which lets a test set values outside their tables.
PersonalityFile& blank(int radio_type, int range) {
  static PersonalityFile pf;
  personality_clear(pf);
  personality_set_byte(pf, PF_RADIO_TYPE, unsigned(radio_type));
  personality_set_byte(pf, PF_RANGE, unsigned(range));
  return pf;
}

// Each test gets a new directory, and run() leaves in err_ only the error text of the latest call.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tq_report_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Without a fixed date the printed report would change from day to day and could not match the
    // stored ones.
    setenv("TQ_REPORT_DATE", "1994-04-21", 1);
  }
  void TearDown() override {
    // Write permission comes back first because a test may leave the directory read-only, and rm
    // could then not remove what is in it unless run by root.
    std::string cmd = "chmod -R u+w '" + dir_ + "'; rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }

  // Runs report_main in this process; stderr text lands in err_.
  int run(std::initializer_list<const char*> args) {
    // Laid out as main receives it, with the program name first and a null pointer last. The null
    // is not counted: two arguments make four entries and an argc of 3.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("radprint"));
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    char* text = nullptr;
    size_t size = 0;
    FILE* err = open_memstream(&text, &size);
    int status = report_main(int(argv.size()) - 1, argv.data(), err);
    fclose(err);
    err_.assign(text, size);
    free(text);
    return status;
  }
  std::string dir_;
  std::string err_;
};

}  // namespace

TEST_F(Program, ExamplesMatchTheirReviewedReports) {
  const char* names[] = {"vhf_system", "uhf_scan", "800_talkaround"};
  // The inputs are named relative to the source root, so the process has to stand there. The
  // output path is absolute and does not depend on it.
  ASSERT_EQ(chdir(source_path("").c_str()), 0);
  for (const char* name : names) {
    std::string input = std::string("examples/") + name + ".tqp";
    std::string output = path("report.txt");
    ASSERT_EQ(run({input.c_str(), output.c_str()}), 0) << name << ": " << err_;
    EXPECT_EQ(err_, "");
    std::string golden =
        read_all(source_path(("tests/report/golden/" + std::string(name) + ".txt").c_str()));
    EXPECT_EQ(read_all(output), golden) << name;
  }
}

// Input that cannot be read as a file ends with status 1 and no output. A file that is too short
// is still reported, with status 0 and a message giving its size.
TEST_F(Program, BadInput) {
  struct Case {
    const char* what;
    const char* file;  // created in the test directory unless null content
    int bytes;         // -1: not created
    int status;
    const char* message;  // expected in stderr ("" = no message)
  };
  uint8_t random[PERS_SIZE];
  // The seed is fixed, so the bytes are the same in each run. Bits 16 to 23 are used because the
  // low bits of such a generator repeat after a short period.
  uint32_t seed = 12345;
  for (uint8_t& b : random) {
    seed = seed * 1103515245u + 12345u;
    b = uint8_t(seed >> 16);
  }
  const Case cases[] = {
      {"missing file", "missing.tqp", -1, 1, "cannot read personality file"},
      {"a directory", ".", -1, 1, "Is a directory"},
      {"empty file", "empty.tqp", 0, 0, "holds 0 bytes, not 14060"},
      {"three bytes", "three.tqp", 3, 0, "holds 3 bytes, not 14060"},
      {"random bytes", "random.tqp", PERS_SIZE, 0, ""},
  };
  for (const Case& c : cases) {
    std::string input = path(c.file);
    if (c.bytes >= 0) write_all(input, random, size_t(c.bytes));
    std::string output = path("out.txt");
    // The output name is shared by the rows, so a report from an earlier row must go before a
    // failing row can show that it made none.
    unlink(output.c_str());
    EXPECT_EQ(run({input.c_str(), output.c_str()}), c.status) << c.what;
    if (c.bytes < 0 && c.file[0] != '.') {
      EXPECT_NE(err_.find("No such file"), std::string::npos) << err_;
    }
    // The row of random bytes has the full size and must pass without a word: the contents alone
    // are no reason for a message.
    if (*c.message) {
      EXPECT_NE(err_.find(c.message), std::string::npos) << c.what << ": " << err_;
      EXPECT_NE(err_.find(input), std::string::npos) << c.what << ": names the file";
    } else {
      EXPECT_EQ(err_, "") << c.what;
    }
    if (c.status == 0) {
      std::string report = read_all(output);
      // This text closes the channel listing, so finding it shows that printing got through the
      // listing even with odd data.
      EXPECT_NE(report.find("End of Data"), std::string::npos) << c.what;
    } else {
      EXPECT_NE(access(output.c_str(), F_OK), 0) << c.what << ": no output file";
    }
  }
}

// A type outside the table loses its whole line, while a range outside its table keeps the line
// with a substitute text. The channel has a receive code, so the listing must also cope with a
// code that has no range.
TEST_F(Program, TypeAndRangeOutsideTheirTables) {
  PersonalityFile& pf = blank(200, 15);
  channel_set_rx_code(*personality_channel(pf, 1, 1), 19210);
  std::string input = path("odd.tqp");
  ASSERT_EQ(personality_store(input.c_str(), pf), 1);
  std::string output = path("odd.txt");
  ASSERT_EQ(run({input.c_str(), output.c_str()}), 0);
  std::string report = read_all(output);
  EXPECT_EQ(report.find("Radio type:"), std::string::npos);
  EXPECT_NE(report.find("\n\t  Freq. range: not defined - no such frequency range\n"),
            std::string::npos);
  EXPECT_EQ(report.find("Dtmf Options"), std::string::npos);  // 200 has bit 0 clear: a scan radio
}

TEST_F(Program, OutputFailures) {
  PersonalityFile& pf = blank(3, 0);
  std::string input = path("radio.tqp");
  ASSERT_EQ(personality_store(input.c_str(), pf), 1);

  std::string nowhere = path("no/such/dir/out.txt");
  EXPECT_EQ(run({input.c_str(), nowhere.c_str()}), 1);
  EXPECT_NE(err_.find("cannot create output file " + nowhere), std::string::npos) << err_;

  // Naming the personality file as the output would truncate it.
  EXPECT_EQ(run({input.c_str(), input.c_str()}), 1);
  EXPECT_NE(err_.find("is the personality file itself"), std::string::npos) << err_;
  struct stat st;
  ASSERT_EQ(stat(input.c_str(), &st), 0);
  // Opening the file for writing would have cut it to zero bytes, so the full size proves that the
  // refusal came first.
  EXPECT_EQ(st.st_size, PERS_SIZE);

  // Every write to this Linux device fails for lack of space. As output is normally buffered, the
  // error may surface only at the flush or close, and it must still turn into status 1.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(run({input.c_str(), "/dev/full"}), 1);
    EXPECT_NE(err_.find("cannot write the report to /dev/full"), std::string::npos) << err_;
  }

  // A second personality file named as the output ("print both") stays.
  std::string other = path("other.tqp");
  // This file has exactly the size of a record, and the size is what the message gives as the
  // reason for leaving it alone.
  ASSERT_EQ(personality_store(other.c_str(), pf), 1);
  EXPECT_EQ(run({input.c_str(), other.c_str()}), 1);
  EXPECT_NE(err_.find("output file " + other + " holds 14060 bytes"), std::string::npos) << err_;
  ASSERT_EQ(stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, PERS_SIZE);
}

// Whatever goes wrong with the output, nothing that was there is lost:
// binary files are never replaced by a report, a full disk leaves the old
// report whole, and a FIFO given as input is refused without waiting.
TEST_F(Program, OutputIsReplacedWholeOrNotAtAll) {
  PersonalityFile& pf = blank(3, 0);
  const std::string input = path("radio.tqp");
  ASSERT_EQ(personality_store(input.c_str(), pf), 1);
  auto put = [](const std::string& name, const std::string& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  // Unlike read_all, this gives empty text for a missing file.
  auto content = [](const std::string& name) {
    std::string text;
    FILE* f = std::fopen(name.c_str(), "rb");
    for (int c; f && (c = std::fgetc(f)) != EOF;) text.push_back(char(c));
    if (f) std::fclose(f);
    return text;
  };

  // A larger personality-like file (binary data) stays as it was.
  const std::string binary = path("big.tqp");
  // At 19060 bytes the file does not have the size of a record, so it must be its zero bytes that
  // mark it as no report. The count is passed because a literal would end at the first zero.
  put(binary, std::string(19060, '\0'));
  EXPECT_EQ(run({input.c_str(), binary.c_str()}), 1);
  EXPECT_NE(err_.find("holds binary data, not a report; it is left as it is"), std::string::npos)
      << err_;
  EXPECT_EQ(content(binary).size(), 19060u);

  // A full disk in the middle of the report keeps the old report whole.
  const std::string report = path("report.txt");
  put(report, "the old report\n");
  // Starts at a value no assertion accepts, so a callback that never ran would be noticed.
  int status = -1;
  tq_test::with_file_size_limit(1024, [&] { status = run({input.c_str(), report.c_str()}); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(err_.find("the file is as it was"), std::string::npos) << err_;
  EXPECT_EQ(content(report), "the old report\n");
  // And with room, the report replaces it.
  EXPECT_EQ(run({input.c_str(), report.c_str()}), 0) << err_;
  EXPECT_NE(content(report).find("Radio type: RXN System (16 Key)"), std::string::npos);

  // A printer device is written directly.
  EXPECT_EQ(run({input.c_str(), "/dev/null"}), 0) << err_;

  // A FIFO as the personality file: refused at once.
  const std::string fifo = path("pipe");
  // Nobody opens the other end, so a plain blocking open for reading would wait for ever and hang
  // the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(run({fifo.c_str()}), 1);
  EXPECT_NE(err_.find("not a regular file"), std::string::npos) << err_;
  // No temporary file is left behind: the four files and nothing else.
  EXPECT_EQ(std::system(("test $(ls -A '" + dir_ + "' | wc -l) -eq 4").c_str()), 0);
}

TEST(Report, ControlCharactersOfTheFileAreNotPassedOn) {
  PersonalityFile& pf = blank(3, 0);
  // Escape, carriage return, delete and the byte 0x9B each become one question mark. The "[2J"
  // after the escape is printable and stays, harmless without it.
  personality_set_text(pf, PF_SERIAL_TEXT, "AB\x1b[2J\rC\x7f\x9b");
  std::string report = report_of(pf, "a.tqp");
  EXPECT_NE(report.find("Serial : AB?[2J?C??"), std::string::npos) << report;
  for (char c : report) {
    // Where char is signed, a byte such as 0x9B would be negative and wrongly count as below 0x20.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20) {
      EXPECT_TRUE(c == '\t' || c == '\n' || c == '\f') << int(u);
    }
  }
}

TEST_F(Program, ReadOnlyPersonalityFile) {
  PersonalityFile& pf = blank(0, 2);
  std::string input = path("locked.tqp");
  ASSERT_EQ(personality_store(input.c_str(), pf), 1);
  ASSERT_EQ(chmod(input.c_str(), 0444), 0);
  // With the directory closed as well, an ordinary user can make neither a lock nor a temporary
  // file beside the input; reading has to do without. The output goes to a device for the same
  // reason.
  ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
  std::string output = "/dev/null";
  EXPECT_EQ(run({input.c_str(), output.c_str()}), 0) << err_;
}

TEST_F(Program, TheRealProgramExitsWithItsStatus) {
  const char* bin = getenv("TQ_BIN_DIR");
  if (!bin) GTEST_SKIP() << "TQ_BIN_DIR not set";
  std::string radprint = std::string(bin) + "/radprint";
  std::string report = path("stdout.txt"), errors = path("stderr.txt");
  // With no output name the report goes to standard output. The two streams go to separate files,
  // so a message on the wrong one is noticed.
  std::string ok = "'" + radprint + "' '" + source_path("examples/uhf_scan.tqp") + "' >'" + report +
                   "' 2>'" + errors + "'";
  int status = system(ok.c_str());
  // system returns a wait status and not the exit code; the code may be taken out only after a
  // normal exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(read_all(report).find("Radio type: LOM Scan (4 Key)"), std::string::npos);
  EXPECT_EQ(read_all(errors), "");

  std::string missing =
      "'" + radprint + "' '" + path("missing.tqp") + "' >'" + report + "' 2>'" + errors + "'";
  status = system(missing.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The shell empties this file before the program starts, so the earlier report is gone and any
  // text here would come from the failed run.
  EXPECT_EQ(read_all(report), "");
  EXPECT_NE(read_all(errors).find("missing.tqp"), std::string::npos);
}

TEST(Report, FrequencyIsTheOneTheCodeStandsFor) {
  // Range 0, code 19210 is 150.0 MHz (not 10 MHz above it).
  PersonalityFile& pf = blank(3, 0);
  PersonalityChannel& ch = *personality_channel(pf, 1, 1);
  // The two codes lie 8000 apart and their frequencies 10 MHz, so one step is 1.25 kHz. Transmit
  // is printed on the line with the channel number, receive on the line below.
  channel_set_tx_code(ch, 19210);
  channel_set_rx_code(ch, 27210);
  std::string listing = listing_of(report_of(pf));
  EXPECT_NE(listing.find("\n 1  150.00000 "), std::string::npos) << listing;
  EXPECT_NE(listing.find("\n    160.00000 "), std::string::npos) << listing;

  // This clears the record that pf and ch refer to, so the first case must have been printed by
  // now.
  PersonalityFile& p800 = blank(1, 10);
  channel_set_rx_code(*personality_channel(p800, 1, 1), 5120);
  listing = listing_of(report_of(p800));
  EXPECT_NE(listing.find("\n 1  0.00000      None"), std::string::npos)
      << listing;  // no transmit code
  EXPECT_NE(listing.find("\n    869.98750    None"), std::string::npos) << listing;
}

TEST(Report, RecordWithoutChannels) {
  PersonalityFile& pf = blank(1, 2);
  std::string report = report_of(pf);
  // Channel 1 of mode 1 is listed even when nothing is programmed. A transmit code of zero prints
  // as 0.00000, but a receive code of zero is converted like any other and gives 392.98750 in
  // range 2.
  std::string listing = listing_of(report);
  EXPECT_EQ(count_of(listing, "\n   Mode: "), 1u);
  EXPECT_EQ(count_of(listing, "Cct Tne Hi"), 1u);
  EXPECT_NE(
      listing.find("\n 1  0.00000      None   0    N  N   N   N  N   N   N  N   0  00  00        "
                   "\n    392.98750    None"),
      std::string::npos)
      << listing;
  const std::string end = "\n\n\t\t\t   * * * * End of Data * * * *";
  // The sizes are unsigned: a listing shorter than the ending would make the subtraction below
  // wrap round to a huge position.
  ASSERT_GT(listing.size(), end.size());
  EXPECT_EQ(listing.substr(listing.size() - end.size()), end);
  // listing_of depends on this layout: one form feed before the listing and one as the last
  // character of the report.
  EXPECT_EQ(count_of(report, "\f"), 2u);
  EXPECT_EQ(report.back(), '\f');
}

TEST(Report, ListingEndsAfterChannel64AndAtTheFirstMissingMode) {
  PersonalityFile& pf = blank(3, 1);
  // All 64 channels get a receive code, so the listing has to stop by its own limit and not at an
  // empty channel.
  for (int c = 1; c <= 64; ++c)
    channel_set_rx_code(*personality_channel(pf, 1, c), 8000 + unsigned(c));
  personality_set_text(pf, pf_mode_name_text(1), "FULL");
  // Mode 3 has a channel but is not reached, because the listing stops at mode 2; the single mode
  // heading counted below shows it.
  channel_set_rx_code(*personality_channel(pf, 3, 1), 9000);  // mode 2 is missing
  std::string listing = listing_of(report_of(pf));
  EXPECT_NE(listing.find("\n64  0.00000 "), std::string::npos);
  EXPECT_EQ(listing.find("\n65  "), std::string::npos);
  EXPECT_EQ(count_of(listing, "\n   Mode: "), 1u);
  EXPECT_NE(listing.find("\n   Mode: 1     FULL"), std::string::npos);
}

// Type 2 has bit 0 clear, as 200 has above, so the sections of a system radio must be missing and
// the scan settings printed in their place.
TEST(Report, ScanRadioSections) {
  PersonalityFile& pf = blank(2, 5);
  channel_set_rx_code(*personality_channel(pf, 1, 1), 8010);
  std::string report = report_of(pf);
  EXPECT_NE(report.find("\t  Freq. range: UHF - 440 - 460\n"), std::string::npos);
  EXPECT_NE(report.find("Radio type: RXN Scan (4 Key)"), std::string::npos);
  EXPECT_EQ(report.find("Dtmf Options"), std::string::npos);
  EXPECT_EQ(report.find("Home Ch: Mode"), std::string::npos);
  EXPECT_NE(report.find("\n   KO Format: No \t\tT99 w/CG: No "), std::string::npos);
  EXPECT_NE(report.find("\n\n   Tones - A:  0.0   B:  0.0   C:  0.0\n"), std::string::npos);
  EXPECT_NE(report.find("\n\n   Quick Call  :  No \t\tIndivid Call:  No "), std::string::npos);
  EXPECT_NE(
      report.find(
          "\n   P1 Programming : Keypad\n\n   P1 Channel     :   0\n   P2 Channel     :   0\n\n"),
      std::string::npos);
  // The listing of a scan radio has no mode heading, though its channel is stored under mode 1.
  EXPECT_EQ(listing_of(report).find("Mode:"), std::string::npos);
  EXPECT_NE(listing_of(report).find("\n 1  0.00000      None"), std::string::npos);
  EXPECT_NE(listing_of(report).find("\n    440.00000    None"), std::string::npos);
}

TEST(Report, EmptyProgrammedDateOmitsDateAndRevision) {
  PersonalityFile& pf = blank(0, 0);
  // The revision is set but the programmed date stays empty, and both are left out together. The
  // exact run of line breaks below shows that no blank remnant of them is printed.
  personality_set_text(pf, PF_REVISION_TEXT, "R09");
  std::string report = report_of(pf, "a.tqp");
  EXPECT_EQ(report.find("Software Revision"), std::string::npos);
  EXPECT_NE(report.find("\n\nPersonality: a.tqp\n\n\nRadio Text\n"), std::string::npos) << report;
}

TEST(Report, FieldFormats) {
  PersonalityFile& pf = blank(3, 0);
  PersonalityChannel& ch = *personality_channel(pf, 1, 1);
  channel_set_rx_code(ch, 19210);
  // The kind decides how a guard value is shown: 23 as GUARD_DIGITAL_I prints as I23, and 7 as
  // GUARD_DIGITAL is filled up to 007.
  channel_set_tx_guard_value(ch, 23);
  channel_set_tx_guard_kind(ch, GUARD_DIGITAL_I);
  channel_set_rx_guard_value(ch, 7);
  channel_set_rx_guard_kind(ch, GUARD_DIGITAL);
  // These two print as two hexadecimal digits, 255 as FF and 10 as 0A, next to each other at the
  // end of the row.
  channel_set_ta(ch, 255);
  channel_set_ra(ch, 10);
  // Just two flags are set, and the expected row has just two Y among its N, so a flag printed in
  // the wrong column is caught.
  channel_set_bits(ch, PCH_TQ, 1);
  channel_set_bits(ch, PCH_OS, 1);
  personality_set_byte(pf, PF_CUE_BYTES, 10);
  // The first and last of the eight bytes are set, which fixes both the order and the length of
  // the printed row.
  personality_set_byte(pf, PF_CUE_BYTES + 7, 255);
  // As an unsigned word this is 65526; read as signed 16 bits it is 65526 - 65536 = -10.
  personality_set_word(pf, PF_DATA_DELAY, 0xFFF6);  // printed signed
  std::string report = report_of(pf);
  EXPECT_NE(report.find("\n   Additional Data Delay:  -10 Msecs"), std::string::npos);
  EXPECT_NE(report.find("\n   RXN Cue Bytes\n    0A    00    00    00    00    00    00    FF\n"),
            std::string::npos);
  std::string listing = listing_of(report);
  EXPECT_NE(
      listing.find("\n 1  0.00000       I23   0    N  N   N   N  Y   N   N  Y   0  FF  0A        "
                   "\n    150.00000     007"),
      std::string::npos)
      << listing;
}

TEST(Report, TodaysDateOrTheFixedOne) {
  ReportDate date;
  setenv("TQ_REPORT_DATE", "2005-03-09", 1);
  ASSERT_EQ(report_today(&date), 1);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 9);
  // The field counts from 1900 and goes past 99: 2005 gives 105.
  EXPECT_EQ(date.years_since_1900, 105);
  setenv("TQ_REPORT_DATE", "yesterday", 1);
  ASSERT_EQ(report_today(&date), 1);  // not a date: today's
  // A value of 120 stands for 2020, so any present-day clock passes, while the 2005 date left from
  // the call before would not.
  EXPECT_GE(date.years_since_1900, 120);
  unsetenv("TQ_REPORT_DATE");
}

// radprint --service: the report of what the image holds, then its tracking
// data with the band points and each listed channel's levels.
TEST_F(Program, ServiceDataOfAnImage) {
  static PersonalityFile pf;
  ASSERT_TRUE(personality_load(source_path("examples/800_talkaround.tqp").c_str(), pf));
  static RadioImage image;
  std::memset(image.bytes, 0, IMAGE_SIZE);
  // The image is all zero at first, so its type and range are taken from the record, making both
  // describe the same radio.
  image.bytes[IMAGE_TYPE_RANGE] = image_type_range_byte(int(personality_byte(pf, PF_RADIO_TYPE)),
                                                        personality_range(pf));
  // One common level goes into the whole stretch first, both ends included. The two bytes changed
  // after it then stand out and show which point is printed where.
  for (int b = IMAGE_TRACK_FIRST; b <= IMAGE_TRACK_TA_LAST; b++) image.bytes[b] = 0x10;
  image.bytes[IMAGE_TRACK_HIGH_POWER[2]] = 0xC2;
  // Only bits 4 to 0 count as the level: 0xE7 & 0x1F is 0x07, which is why the row below expects
  // 07.
  image.bytes[IMAGE_TRACK_TA_MODULATION[0]] = 0xE7;  // bits 7-5 are no level
  BuildContext ctx;
  ASSERT_TRUE(build_image(pf, image, 0, ctx)) << ctx.message;
  // Mode and channel count from zero here, so 0 and 1 mean mode 1, channel 2, the row looked for
  // below. The offset is asked for after build_image, once the image has its channels.
  const int record = image_record_offset(image, 0, 1);
  image.bytes[record + 15] = 0x91;
  const std::string img = path("radio.img");
  FILE* f = fopen(img.c_str(), "wb");
  ASSERT_TRUE(f && fwrite(image.bytes, 1, IMAGE_SIZE, f) == size_t(IMAGE_SIZE));
  fclose(f);

  const std::string out = path("service.txt");
  ASSERT_EQ(run({"--service", img.c_str(), out.c_str()}), 0) << err_;
  EXPECT_EQ(err_, "") << "an image of its right size needs no word";
  const std::string report = read_all(out);
  // The position found is that of the form feed, so the service data starts on a new page after
  // the usual report.
  const size_t service = report.find("\f\nSERVICE DATA");
  ASSERT_NE(service, std::string::npos) << report;
  // A missing heading also fails here, because find then returns the largest possible position.
  EXPECT_LT(report.find("Mode     Group    KO Fmt"), service);  // the usual report first
  const std::vector<std::string> want = {
      "  Pwr-High      10 (806.0000 MHz)    10 (815.5000 MHz)    C2 (825.0000 MHz)",
      "Talkaround (800 band radios only)",
      "  TX Mod        07 (850.0000 MHz)    10 (860.0000 MHz)    10 (870.0000 MHz)",
  };
  for (const std::string& line : want)
    EXPECT_NE(report.find(line + "\n", service), std::string::npos) << line << "\n" << report;
  char name[PCH_NAME_SIZE + 1];
  channel_name(*personality_channel(pf, 1, 2), name);
  char row[64];
  std::snprintf(row, sizeof row, "   1     2  %-7s", name);
  const size_t at = report.find(row, service);
  ASSERT_NE(at, std::string::npos) << row << "\n" << report;
  // The search is cut off at the end of the row, so a 91 in a later channel's row cannot satisfy
  // it.
  EXPECT_NE(report.substr(at, report.find('\n', at) - at).find("     91  "), std::string::npos)
      << report.substr(at, 100);
  // Every line of the service data fits 80 columns, as the report does.
  for (size_t from = service + 2, end; from < report.size(); from = end + 1) {
    end = report.find('\n', from);
    // A last line without a newline ends with the text. The next start is then one past the size,
    // and the loop stops.
    if (end == std::string::npos) end = report.size();
    EXPECT_LE(end - from, 80u) << report.substr(from, end - from);
  }

  const std::string short_image = path("short.img");
  f = fopen(short_image.c_str(), "wb");
  ASSERT_TRUE(f && fwrite(image.bytes, 1, 100, f) == 100u);
  fclose(f);
  // A short image is refused outright, whereas a short personality file is still printed with a
  // message.
  EXPECT_EQ(run({"--service", short_image.c_str()}), 1);
  EXPECT_NE(err_.find("is not a 6144-byte radio image"), std::string::npos) << err_;
}
