// The help texts beside the programs: every file a maintenance form names is
// there, is DOS text, and fits the window it opens in.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "screen/help.h"

namespace {

// The viewer breaks a row after this many characters, so a 37th character in a field help would
// wrap onto a second row.
constexpr size_t NARROW = 36;  // field help (F9)
constexpr size_t WIDE = 75;    // form help (Shift-F9)

const struct {
  const char* name;
  size_t width;
} help_files[] = {
    {"maint.hlp", WIDE},     {"maint1.hlp", NARROW},   {"recon.hlp", WIDE},
    {"mode.hlp", NARROW},    {"high.hlp", NARROW},     {"pwr_hi.hlp", NARROW},
    {"pwr_low.hlp", NARROW}, {"tx_mod.hlp", NARROW},   {"sq_op.hlp", NARROW},
    {"sq_cl.hlp", NARROW},   {"track.hlp", WIDE},      {"setup.hlp", WIDE},
    {"radtyp.hlp", NARROW},  {"freq_rng.hlp", NARROW}, {"cal_set.hlp", WIDE},
    {"cal_rad.hlp", NARROW}, {"cal_rng.hlp", NARROW},  {"radedit.hlp", WIDE},
};

// An unset variable gives an empty string, since a std::string must not be built from a null
// pointer.
std::string environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

bool read_file(const std::string& path, std::string* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  fclose(f);
  return true;
}

TEST(HelpFiles, EveryFileIsDosTextThatFitsItsWindow) {
  std::string directory = environment("TQ_BIN_DIR") + "/HELP/";
  for (auto& h : help_files) {
    SCOPED_TRACE(h.name);
    std::string text;
    ASSERT_TRUE(read_file(directory + h.name, &text)) << "missing in " << directory;
    ASSERT_FALSE(text.empty());
    // The viewer refuses a text of 65036 bytes, so 65035 is the most allowed here.
    EXPECT_LT(text.size(), 65036u);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is ended";
    size_t lines = 0, start = 0;
    while (start < text.size()) {
      // Each search starts just past the previous CR LF. For "ab\r\ncd\r\n" the lines start at 0
      // and 4, and the loop ends with start at 8, the size of the text.
      size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      std::string line = text.substr(start, end - start);
      ++lines;
      EXPECT_LE(line.size(), h.width) << "line " << lines << ": " << line;
      // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it
      // is unsigned they fail the upper one. A tab or a lone CR fails too.
      for (char c : line)
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "line " << lines << " holds byte " << int(c);
      start = end + 2;
    }
    // The viewer keeps 500 rows, and text beyond them cannot be reached by paging.
    EXPECT_LT(lines, 500u);
  }
}

// Every ".hlp" name written in the maintenance sources is one of the files
// above, so a form cannot name a help text that is not installed.
TEST(HelpFiles, EveryNameTheMaintenanceFormsGiveExists) {
  std::string source = std::string(FORMS_SOURCE_DIR) + "/maint/";
  std::set<std::string> known;
  for (auto& h : help_files) known.insert(h.name);
  DIR* dir = opendir(source.c_str());
  ASSERT_NE(dir, nullptr) << source;
  std::set<std::string> named;
  while (dirent* entry = readdir(dir)) {
    std::string file = entry->d_name;
    // The length check comes first because size() - 4 would wrap around for short entries such as
    // "." and "..".
    if (file.size() < 4 ||
        (file.substr(file.size() - 4) != ".cpp" && file.substr(file.size() - 2) != ".h"))
      continue;
    std::string text;
    if (!read_file(source + file, &text)) continue;
    for (size_t at = text.find(".hlp\""); at != std::string::npos;
         at = text.find(".hlp\"", at + 1)) {
      // Walks back from the dot to the opening quote: for "mode.hlp" with that quote at 10, the
      // dot is at 15 and substr(11, 8) takes mode.hlp.
      size_t open = text.rfind('"', at);
      if (open == std::string::npos) continue;
      std::string name = text.substr(open + 1, at + 4 - open - 1);
      named.insert(name);
      EXPECT_TRUE(known.count(name)) << file << " names " << name;
    }
  }
  closedir(dir);
  // Without this the test would pass on a directory in which no name was found.
  EXPECT_FALSE(named.empty()) << "the maintenance forms name their help files";
}

// radmaint looks for its help in HELP beside its own executable.
TEST(HelpFiles, TheHelpDirectoryIsBesideTheProgram) {
  char self[4096];
  // readlink writes no terminating zero, so the path is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  std::string path(self, static_cast<size_t>(n));
  EXPECT_EQ(help_directory(), path.substr(0, path.rfind('/')) + "/HELP");
  EXPECT_EQ(help_set_directory(std::string(HELP_PATH_SIZE, 'x').c_str()), 0) << "too long";
  EXPECT_EQ(help_directory(), path.substr(0, path.rfind('/')) + "/HELP") << "unchanged";
}

}  // namespace
