/*
 * Gives the tests whole-file reading and writing, directory listing and removal, shell commands,
 * polling and a file size limit. Reading helpers report failure as an empty result, so a caller
 * cannot tell a missing file from an empty one, while write_file returns a reason. TempDir rests
 * on directory_names and remove_tree: it makes its directory when constructed and deletes the tree
 * when destroyed, and an empty path_ marks one that could not be made.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace tq_test {

std::string read_text(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

::testing::AssertionResult write_file(const std::string& path, const void* bytes, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr)
    return ::testing::AssertionFailure()
           << "cannot create " << path << ": " << std::strerror(errno);
  const size_t written = std::fwrite(bytes, 1, size, f);
  // Buffered bytes may reach the disk only in fclose, so a full disk can show up here first. The
  // file is closed even after a short write.
  const bool closed = std::fclose(f) == 0;
  if (written != size || !closed)
    return ::testing::AssertionFailure()
           << path << ": " << written << " of " << size << " bytes written";
  return ::testing::AssertionSuccess();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a line end still counts. "a\n\nb" gives "a", "" and "b", while "a\n"
    // gives only "a".
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines_of(text)) n += l == line;
  return n;
}

std::vector<std::string> directory_names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

std::string environment_or(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : otherwise;
}

std::string bin_dir() { return environment_or("TQ_BIN_DIR", TQ_TEST_BIN_DIR); }

std::string shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // The command's exit status is dropped; callers see only its output.
  pclose(p);
  return out;
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A quote cannot stand inside single quotes, so the word is closed, an escaped quote added and
    // the word reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step) {
  // The steady clock does not jump when the system time is set. `done` is not asked again once the
  // limit has passed, and a limit of 0 never asks it.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(step);
  }
  return false;
}

std::string temp_root() { return environment_or("TMPDIR", "/tmp"); }

TempDir::TempDir(const std::string& prefix, const std::string& parent) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the X's in place, so the pattern is the real path only after it succeeds.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  if (ok()) remove_tree(path_);
}

void TempDir::clear() const {
  for (const std::string& name : directory_names(path_)) remove_tree(path_ + "/" + name);
}

void remove_tree(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a symbolic link is removed itself and its target is left
  // alone.
  if (lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    // Entries can be listed and removed only with full rights on the directory, which a test may
    // have taken away.
    chmod(path.c_str(), 0700);
    for (const std::string& name : directory_names(path)) remove_tree(path + "/" + name);
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

}  // namespace tq_test

void tq_test::with_file_size_limit(long bytes, const std::function<void()>& work) {
  // By default this signal would kill the test program at the first write past the limit. It stays
  // ignored after the return.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit goes down. The hard one stays, so the old value can be set again without
  // privileges.
  small.rlim_cur = static_cast<rlim_t>(bytes);
  const bool limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
  EXPECT_TRUE(limited) << "the file size limit could not be set";
  if (limited) work();
  setrlimit(RLIMIT_FSIZE, &saved);
}
