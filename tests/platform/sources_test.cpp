// Rules of the source tree. Terminal settings are handled in two files only:
// the serial driver and the small file that saves, restores and sets the
// settings of a terminal. Every other source reaches them through those, so
// the word termios appears nowhere else (the tests aside). Every header has
// #pragma once.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `word` as a word of its own in `text` (not part of a longer name).
bool names_word(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at > 0 && word_char(text[at - 1]);
    const bool after = at + word.size() < text.size() && word_char(text[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

bool source_file(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".cpp" || extension == ".h";
}

// The C++ sources under the source tree, relative to it, that `pick` takes;
// the build trees (build*, out) and hidden folders left out, and the tests unless
// `with_tests`.
template <typename Pick>
std::set<std::string> sources_where(bool with_tests, Pick pick) {
  const fs::path root = TQ_TEST_SOURCE_DIR;
  std::set<std::string> found;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    const bool built = name.rfind("build", 0) == 0 || name == "out";
    if (!top.is_directory() || (name == "tests" && !with_tests) || built || name[0] == '.')
      continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
      if (!entry.is_regular_file() || !source_file(entry.path())) continue;
      if (pick(entry.path(), tq_test::read_text(entry.path().string())))
        found.insert(fs::relative(entry.path(), root).string());
    }
  }
  return found;
}

std::set<std::string> sources_naming(const std::string& word) {
  return sources_where(
      false, [&](const fs::path&, const std::string& text) { return names_word(text, word); });
}

TEST(PlatformSources, TermiosOnlyInTheSerialDriverAndTheTerminalSettings) {
  const std::set<std::string> expected = {"platform/serial.cpp", "platform/tty.cpp"};
  EXPECT_EQ(sources_naming("termios"), expected);
}

// Every header is included once the same way.
TEST(PlatformSources, EveryHeaderHasPragmaOnce) {
  const std::set<std::string> without =
      sources_where(true, [](const fs::path& path, const std::string& text) {
        return path.extension() == ".h" && text.find("\n#pragma once\n") == std::string::npos &&
               text.rfind("#pragma once\n", 0) != 0;
      });
  EXPECT_EQ(without, std::set<std::string>{});
}

TEST(PlatformSources, WordsAreFoundWholeOnly) {
  EXPECT_TRUE(names_word("#include <termios.h>", "termios"));
  EXPECT_TRUE(names_word("termios settings{};", "termios"));
  EXPECT_FALSE(names_word("struct termios2 settings", "termios"));
  EXPECT_FALSE(names_word("shell_termios", "termios"));
}

}  // namespace
