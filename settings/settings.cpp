// The settings file zantq.ovr, opened read-only.
#include "settings/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/env.h"
#include "platform/progdir.h"
#include "platform/store.h"

namespace {

constexpr int SETTINGS_PORT_MAX = 4;

}  // namespace

int settings_directory(const char* program_path, char* directory, size_t size) {
  if (size == 0) return 0;
  directory[0] = '\0';
  const char* slash = program_path != nullptr ? strrchr(program_path, '/') : nullptr;
  if (slash == nullptr) {
    if (getcwd(directory, size) == nullptr) {
      directory[0] = '\0';
      return 0;
    }
    return 1;
  }
  size_t keep = slash == program_path ? 1 : static_cast<size_t>(slash - program_path);
  if (keep >= size) return 0;
  memcpy(directory, program_path, keep);
  directory[keep] = '\0';
  return 1;
}

int settings_program_directory(char* directory, size_t size) {
  return program_directory(directory, size);
}

namespace {

constexpr int SETTINGS_PLACES = 4;
constexpr size_t SETTINGS_PATH_SIZE = SETTINGS_DIRECTORY_SIZE + 32;

char used_path[SETTINGS_PATH_SIZE];
char warning_text[SETTINGS_PATH_SIZE + 96];

// The places of the settings file, first found first; returns how many.
int settings_places(const char* directory, char places[SETTINGS_PLACES][SETTINGS_PATH_SIZE]) {
  int count = 0;
  // `base` + `middle` + "/zantq.ovr"; a path that does not fit is left out.
  auto add = [&](const char* base, const char* middle) {
    int length =
        snprintf(places[count], SETTINGS_PATH_SIZE, "%s%s/%s", base, middle, SETTINGS_FILE_NAME);
    if (length > 0 && static_cast<size_t>(length) < SETTINGS_PATH_SIZE) count++;
  };
  if (const char* config = env_lookup("XDG_CONFIG_HOME"))
    add(config, "/zantq");
  else if (const char* home = env_lookup("HOME"))
    add(home, "/.config/zantq");
  add(SETTINGS_SYSTEM_DIRECTORY, "/zantq");
  if (directory != nullptr && directory[0] != '\0') {
    // An installed suite's own etc/ (bin/../etc/zantq), then beside the program.
    add(directory, "/../etc/zantq");
    add(directory, "");
  }
  return count;
}

// The warning about the file at `path` passed over because of `what`.
void warn(const char* path, const char* what, const char* detail = "") {
  if (snprintf(warning_text, sizeof warning_text, "%s %s%s; it is not used", path, what, detail) >=
      static_cast<int>(sizeof warning_text))
    warning_text[0] = '\0';
}

// Reads one place: 1 when its record was read; 0 when there is no file
// there, or after the warning when there is one that cannot be used.
int read_place(const char* path, SettingsRecord* record) {
  struct stat info;
  if (stat(path, &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    warn(path, "cannot be read: ", strerror(errno));
    return 0;
  }
  if (!S_ISREG(info.st_mode)) {
    warn(path, "is not a regular file");
    return 0;
  }
  unsigned char bytes[SETTINGS_RECORD_SIZE];
  size_t got = 0;
  if (store_read_start(path, bytes, sizeof bytes, &got) == 0) {
    warn(path, "cannot be read: ", strerror(errno));
    return 0;
  }
  if (got != sizeof bytes) {
    char counts[48];
    snprintf(counts, sizeof counts, "holds %zu bytes, not %d", got, SETTINGS_RECORD_SIZE);
    warn(path, counts);
    return 0;
  }
  if (!settings_parse(bytes, got, record)) return 0;
  if (snprintf(used_path, sizeof used_path, "%s", path) >= static_cast<int>(sizeof used_path))
    used_path[0] = '\0';
  return 1;
}

}  // namespace

int settings_parse(const unsigned char* bytes, size_t size, SettingsRecord* record) {
  if (size < SETTINGS_RECORD_SIZE) return 0;
  memcpy(record->signature, bytes, sizeof record->signature);
  record->com_port = bytes[4];
  record->flags = bytes[5];
  record->freq_range = bytes[6];
  return 1;
}

int settings_read(const char* directory, SettingsRecord* record) {
  used_path[0] = '\0';
  warning_text[0] = '\0';
  char places[SETTINGS_PLACES][SETTINGS_PATH_SIZE];
  const int count = settings_places(directory, places);
  for (int i = 0; i < count; i++)
    if (read_place(places[i], record)) return 1;
  return 0;
}

const char* settings_used(void) { return used_path[0] != '\0' ? used_path : nullptr; }

const char* settings_warning(void) { return warning_text[0] != '\0' ? warning_text : nullptr; }

int settings_load(const char* directory, RunSettings* settings) {
  *settings = RunSettings();
  SettingsRecord record{};
  if (!settings_read(directory, &record)) return 0;
  settings_apply(record, settings);
  return 1;
}

void settings_apply(const SettingsRecord& record, RunSettings* settings) {
  settings->com_port =
      record.com_port >= 1 && record.com_port <= SETTINGS_PORT_MAX ? record.com_port : 1;
  settings->skip_verify = (record.flags & SETTINGS_SKIP_VERIFY_BIT) != 0 ? 1 : 0;
}

int settings_load_maint(const char* directory, MaintSettings* settings) {
  SettingsRecord record{};
  if (!settings_read(directory, &record)) return 0;
  settings_apply_maint(record, settings);
  return 1;
}

void settings_apply_maint(const SettingsRecord& record, MaintSettings* settings) {
  // The text ends within its four bytes whatever the file holds.
  memcpy(settings->signature, record.signature, sizeof record.signature);
  settings->signature[sizeof record.signature] = '\0';
  settings->radio_type = record.flags;
  settings->freq_range = record.freq_range;
  settings->com_port = record.com_port;
}
