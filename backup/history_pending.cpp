// The pending-row files: one "name=value" line a column, values with "\\"
// and "\n" escaped, an "image=SHA256:HEX" line an image, and "finished=1"
// for a row that only waits to be added.
#include "backup/history_pending.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include "platform/store.h"

namespace {

constexpr const char* PENDING_FOLDER = "pending";
constexpr const char* FINISHED_LINE = "finished=1";
constexpr int NAME_ATTEMPTS = 1000;

std::atomic<unsigned> next_number{0};

std::string pending_folder(const std::string& folder) { return folder + "/" + PENDING_FOLDER; }

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
      out += text[i] == 'n' ? '\n' : text[i];
    } else {
      out += text[i];
    }
  }
  return out;
}

constexpr const char* IMAGE_KEY = "image";
constexpr size_t MAX_FILE_SIZE = 1 << 20;

std::string hex_of(const std::string& bytes) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += DIGITS[c >> 4];
    hex += DIGITS[c & 15];
  }
  return hex;
}

int bytes_of(const std::string& hex, std::string* bytes) {
  if (hex.size() % 2 != 0) return 0;
  bytes->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (size_t j = i; j < i + 2; ++j) {
      const char c = hex[j];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return 0;
      value = value * 16 + digit;
    }
    *bytes += static_cast<char>(value);
  }
  return 1;
}

std::string file_text(const HistoryRow& row, const std::vector<HistoryImage>& images,
                      int finished) {
  std::string text;
  for (const HistoryImage& image : images)
    text += std::string(IMAGE_KEY) + "=" + image.sha256 + ":" + hex_of(image.bytes) + "\n";
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i)
    text +=
        std::string(HISTORY_COLUMNS[i].name) + "=" + escaped(row.*HISTORY_COLUMNS[i].field) + "\n";
  if (finished) text += std::string(FINISHED_LINE) + "\n";
  return text;
}

// The row of a pending file, its images and whether it is finished; 0 when
// it is not one.
int read_file(const std::string& path, HistoryPending* pending, int* finished) {
  HistoryRow* row = &pending->row;
  std::string text;
  if (!store_read_file(path.c_str(), MAX_FILE_SIZE, text)) return 0;
  *finished = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line == FINISHED_LINE) *finished = 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    if (name == IMAGE_KEY) {
      const size_t colon = line.find(':', equals);
      HistoryImage image;
      if (colon == std::string::npos || !bytes_of(line.substr(colon + 1), &image.bytes)) return 0;
      image.sha256 = line.substr(equals + 1, colon - equals - 1);
      pending->images.push_back(image);
      continue;
    }
    for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i)
      if (name == HISTORY_COLUMNS[i].name)
        (*row).*HISTORY_COLUMNS[i].field = unescaped(line.substr(equals + 1));
  }
  return !row->time.empty() && !row->program.empty();
}

int is_row_name(const std::string& name) {
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".row") == 0 && name[0] != '.';
}

int process_running(const std::string& name) {
  const long pid = std::strtol(name.c_str(), nullptr, 10);
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// The names of the row files in the folder.
std::vector<std::string> row_names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(pending_folder(folder).c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir))
    if (is_row_name(entry->d_name)) names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

// Oldest first: the row's time, then the numbers of the name (the process,
// the second, the count within the process).
std::tuple<std::string, long long, long long, long long> order_key(const HistoryPending& p) {
  const char* name = p.path.c_str() + p.path.rfind('/') + 1;
  char* end = nullptr;
  const long long pid = std::strtoll(name, &end, 10);
  const long long seconds = *end == '.' ? std::strtoll(end + 1, &end, 10) : 0;
  const long long number = *end == '.' ? std::strtoll(end + 1, &end, 10) : 0;
  return {p.row.time, pid, seconds, number};
}

// A new file for `text`: "PID.SECONDS.N.row", N counting within the process.
int save_new(const std::string& folder, const std::string& text, std::string* path) {
  const std::string pending = pending_folder(folder);
  if (!store_make_folders(pending.c_str())) return 0;
  const std::string stem = pending + "/" + std::to_string(getpid()) + "." +
                           std::to_string(static_cast<long long>(time(nullptr))) + ".";
  for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
    *path = stem + std::to_string(next_number.fetch_add(1)) + ".row";
    if (store_new_file(path->c_str(), text.data(), text.size())) return 1;
    if (errno != EEXIST) break;
  }
  path->clear();
  return 0;
}

}  // namespace

int history_pending_save(const std::string& folder, const HistoryRow& row,
                         const std::vector<HistoryImage>& images, std::string* path) {
  return save_new(folder, file_text(row, images, 0), path);
}

int history_pending_keep(const std::string& folder, const HistoryRow& row,
                         const std::vector<HistoryImage>& images, std::string* path) {
  const std::string text = file_text(row, images, 1);
  if (!path->empty()) return store_file(path->c_str(), text.data(), text.size());
  return save_new(folder, text, path);
}

void history_pending_drop(const std::string& path) {
  if (!path.empty()) unlink(path.c_str());
}

std::vector<HistoryPending> history_pending_ready(const std::string& folder) {
  std::vector<HistoryPending> ready;
  for (const std::string& name : row_names(folder)) {
    HistoryPending pending;
    pending.path = pending_folder(folder) + "/" + name;
    int finished = 0;
    if (!read_file(pending.path, &pending, &finished)) continue;
    if (!finished && process_running(name)) continue;
    ready.push_back(pending);
  }
  std::sort(ready.begin(), ready.end(), [](const HistoryPending& a, const HistoryPending& b) {
    return order_key(a) < order_key(b);
  });
  return ready;
}

int history_pending_count(const std::string& folder) {
  return static_cast<int>(row_names(folder).size());
}
