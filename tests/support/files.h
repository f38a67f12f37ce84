#pragma once
// Files, directories and shell commands for the tests that run the programs.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tq_test {

// The whole file ("" when it cannot be read).
std::string read_text(const std::string& path);

// Creates or replaces the file with `size` bytes; the failure names the path.
::testing::AssertionResult write_file(const std::string& path, const void* bytes, size_t size);
inline ::testing::AssertionResult write_file(const std::string& path, const std::string& text) {
  return write_file(path, text.data(), text.size());
}

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// How many lines of the text are exactly `line`.
int count_lines(const std::string& text, const std::string& line);

// Names in the directory, "." and ".." left out, in the order the directory
// gives them.
std::vector<std::string> directory_names(const std::string& dir);

// The value of an environment variable, or `otherwise` when it is unset or
// empty.
std::string environment_or(const char* name, const std::string& otherwise);

// Where the programs were built: $TQ_BIN_DIR, else the build's bin/.
std::string bin_dir();

// Standard output of a command run by /bin/sh.
std::string shell(const std::string& command);

// The text as one word of a shell command, inside single quotes.
std::string shell_quote(const std::string& text);

// Asks `done` every `step` until it says yes (true) or `limit` has passed
// (false).
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds step = std::chrono::milliseconds(50));

// Runs `work` with files of this process limited to `bytes` (a disk that
// fills up: a write past the limit fails with EFBIG, SIGXFSZ ignored), then
// lifts the limit again.
void with_file_size_limit(long bytes, const std::function<void()>& work);
// $TMPDIR, else /tmp.
std::string temp_root();

// A new directory of its own in `parent`, named <prefix>XXXXXX, removed with
// everything in it when the object goes.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix, const std::string& parent = temp_root());
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Removes what the directory holds, keeps the directory.
  void clear() const;

 private:
  std::string path_;
};

// Removes a file or a directory tree, whatever the permissions of its
// entries.
void remove_tree(const std::string& path);

}  // namespace tq_test
