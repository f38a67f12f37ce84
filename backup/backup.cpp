// Backup folder, names and saves.
#include "backup/backup.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>

#include "platform/env.h"
#include "platform/store.h"

namespace {

// Works out where backups and the history are kept, builds a file name from the image's serial
// number and a time, and writes or reads the image file. backup_place fills a BackupPlace from the
// options, the environment and one TOML settings file, and backup_save later takes its folder from
// there. The helpers above the public functions share one convention: 1 for success, 0 for
// failure, with a text left in the warning or message buffer. Saving relies on errno as the store
// calls leave it, so nothing may disturb it before the failure is reported.
constexpr int BACKUP_SAME_NAME_TRIES = 99;  // "-2" ... "-99" after the plain name

// snprintf returns the length it wanted, without the NUL, so a length equal to the size is already
// truncated: with 64 bytes, 63 fits and 64 does not. A negative length is a formatting error.
int fits(int length, size_t size) { return length >= 0 && static_cast<size_t>(length) < size; }

// "$NAME/rest", or "$HOME/fallback/rest" when NAME is unset; 0 when neither
// is known or it does not fit.
int xdg_path(const char* name, const char* fallback, const char* rest, char* out, size_t size) {
  // Only an absolute value counts, as the base directory rules say.
  const char* base = env_lookup(name);
  // An empty or relative value is treated like an unset one and falls through to HOME.
  if (base != nullptr && base[0] == '/')
    return fits(std::snprintf(out, size, "%s/%s", base, rest), size);
  const char* home = env_lookup("HOME");
  if (home == nullptr || home[0] == '\0') return 0;
  return fits(std::snprintf(out, size, "%s/%s/%s", home, fallback, rest), size);
}

// Reads the [backup] table of one settings file. Returns 1 when the file
// was there (read or not: a warning says what was wrong), 0 when it is not.
int read_history_settings(const char* path, const toml::table& root, char* url,
                          BackupPlace* place) {
  // Returns 1 when the caller may go on to the [backup] table, and 0 when a warning was written
  // and the whole file is to be dropped. A file without [history] is fine.
  const toml::node* history = root.get("history");
  if (history == nullptr) return 1;
  const toml::table* table = history->as_table();
  const toml::node* url_node = table != nullptr ? table->get("url") : nullptr;
  // The order of the tests matters: the type is checked before as_string() is dereferenced, since
  // that gives a null pointer for a node of another type.
  if (table == nullptr || (url_node != nullptr && !url_node->is_string()) ||
      (url_node != nullptr && !backup_history_url_valid(url_node->as_string()->get().c_str()))) {
    std::snprintf(
        place->warning, sizeof place->warning,
        "%s: [history] takes url = \"postgresql://...\"; its backup settings are not used", path);
    return 0;
  }
  if (url_node != nullptr)
    std::snprintf(url, BACKUP_PATH_SIZE, "%s", url_node->as_string()->get().c_str());
  return 1;
}

int read_settings(const char* path, char* folder, int* skip, char* url, BackupPlace* place) {
  // 0 is returned for a file that cannot be found and for nothing else; that is what lets
  // backup_place try the next location. A file that is present but broken returns 1 and so ends
  // the search.
  if (access(path, F_OK) != 0) return 0;
  std::snprintf(place->settings, sizeof place->settings, "%s", path);
  // Testing the result and asking it for error() needs toml++ built without exceptions, where a
  // syntax error comes back as a value instead of being thrown.
  toml::parse_result parsed = toml::parse_file(path);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    // The description is a string view with no promised NUL, hence the explicit length in "%.*s".
    std::snprintf(place->warning, sizeof place->warning,
                  "%s:%u: %.*s; its backup settings are not used", path,
                  static_cast<unsigned>(error.source().begin.line),
                  static_cast<int>(error.description().size()), error.description().data());
    return 1;
  }
  const toml::table& root = parsed.table();
  if (!read_history_settings(path, root, url, place)) return 1;
  const toml::node* backup = root.get("backup");
  if (backup == nullptr) return 1;
  const toml::table* table = backup->as_table();
  const toml::node* folder_node = table != nullptr ? table->get("folder") : nullptr;
  const toml::node* skip_node = table != nullptr ? table->get("skip") : nullptr;
  // A missing key is allowed and keeps the caller's default; a key of the wrong type rejects the
  // table. By now `url` may already be filled, which is why backup_place clears all three values
  // when it sees a warning.
  if (table == nullptr || (folder_node != nullptr && !folder_node->is_string()) ||
      (skip_node != nullptr && !skip_node->is_boolean())) {
    std::snprintf(
        place->warning, sizeof place->warning,
        "%s: [backup] takes folder = \"DIR\" and skip = true or false; its backup settings are not used",
        path);
    return 1;
  }
  if (folder_node != nullptr) {
    const std::string& text = folder_node->as_string()->get();
    // A folder of exactly BACKUP_PATH_SIZE characters is refused too, because the NUL needs the
    // last byte.
    if (text.empty() || text.size() >= BACKUP_PATH_SIZE) {
      std::snprintf(place->warning, sizeof place->warning,
                    "%s: the backup folder is empty or too long; its backup settings are not used",
                    path);
      return 1;
    }
    std::snprintf(folder, BACKUP_PATH_SIZE, "%s", text.c_str());
  }
  if (skip_node != nullptr) *skip = skip_node->as_boolean()->get() ? 1 : 0;
  return 1;
}

// The serial number field and its used length: up to the first NUL, less
// trailing blanks. -1 for an erased field (all FFh).
int serial_length(const uint8_t* image) {
  const uint8_t* serial = image + IMAGE_SERIAL_NUMBER;
  int erased = 1;
  // One byte other than FFh is enough to clear the flag, so a partly erased field still counts as
  // a serial number. For "AB12" followed by two blanks and a NUL the result is 4; a field of
  // blanks gives 0.
  for (int i = 0; i < IMAGE_SERIAL_NUMBER_SIZE; ++i) erased &= serial[i] == 0xFF;
  if (erased) return -1;
  int length = 0;
  while (length < IMAGE_SERIAL_NUMBER_SIZE && serial[length] != 0) ++length;
  while (length > 0 && serial[length - 1] == ' ') --length;
  return length;
}

// '%' is not in the set, so it gets escaped itself and a literal "%2F" in a serial number cannot
// be confused with an escaped '/'. Refusing a leading '.' rules out the names "." and ".." as well
// as hidden folders.
int name_character(uint8_t c, int first) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || (c == '.' && !first);
}

}  // namespace

int backup_place(const BackupOptions& options, const char* program_directory, BackupPlace* place) {
  place->folder[0] = '\0';
  place->settings[0] = '\0';
  place->warning[0] = '\0';
  place->history_url[0] = '\0';
  char folder[BACKUP_PATH_SIZE] = "";
  char url[BACKUP_PATH_SIZE] = "";
  int skip = 0;
  char path[BACKUP_PATH_SIZE];
  char rest[64];
  std::snprintf(rest, sizeof rest, "zantq/%s", BACKUP_SETTINGS_NAME);
  // The && matters: `path` is read only after it was built in full. When this file is found, even
  // a broken one, the file in the program directory is not consulted.
  int found = xdg_path("XDG_CONFIG_HOME", ".config", rest, path, sizeof path) &&
              read_settings(path, folder, &skip, url, place);
  if (!found && program_directory != nullptr && program_directory[0] != '\0' &&
      fits(std::snprintf(path, sizeof path, "%s/%s", program_directory, BACKUP_SETTINGS_NAME),
           sizeof path))
    read_settings(path, folder, &skip, url, place);
  if (place->warning[0] != '\0') {  // a broken file changes nothing
    folder[0] = '\0';
    skip = 0;
    url[0] = '\0';
  }
  // The environment names the server before the settings do.
  const char* from_environment = env_lookup("ZANTQ_HISTORY_URL");
  // A url that is refused here also discards the one from the settings, so the history falls back
  // to the folder instead of going to a server the environment meant to replace. An earlier
  // settings warning is kept, as there is room for one text.
  if (from_environment != nullptr && from_environment[0] != '\0') {
    const int taken = backup_history_url_valid(from_environment) &&
                      fits(std::snprintf(url, sizeof url, "%s", from_environment), sizeof url);
    if (!taken) {
      url[0] = '\0';
      if (place->warning[0] == '\0')
        std::snprintf(place->warning, sizeof place->warning,
                      "ZANTQ_HISTORY_URL is not a postgresql:// url; the history stays in the "
                      "backup folder");
    }
  }
  std::snprintf(place->history_url, sizeof place->history_url, "%s", url);
  // Either source can switch backups off, and neither can switch them back on. The folder is still
  // worked out below, because the history needs it too.
  place->enabled = !(options.no_backup || skip);
  int named = 1;
  if (options.folder != nullptr && options.folder[0] != '\0')
    named = fits(std::snprintf(place->folder, sizeof place->folder, "%s", options.folder),
                 sizeof place->folder);
  else if (folder[0] != '\0')
    std::snprintf(place->folder, sizeof place->folder, "%s", folder);
  else
    named = xdg_path("XDG_DATA_HOME", ".local/share", "zantq/backups", place->folder,
                     sizeof place->folder);
  // A relative folder is taken from the current directory, so that the
  // history names every backup by a path that holds from anywhere.
  if (named && place->folder[0] != '/') {
    char cwd[BACKUP_PATH_SIZE];
    char relative[BACKUP_PATH_SIZE];
    // The copy is needed because snprintf must not read from the buffer it writes to. With the
    // current directory "/home/a", "b" becomes "/home/a/b".
    std::snprintf(relative, sizeof relative, "%s", place->folder);
    named = getcwd(cwd, sizeof cwd) != nullptr &&
            fits(std::snprintf(place->folder, sizeof place->folder, "%s/%s", cwd, relative),
                 sizeof place->folder);
  }
  // An empty folder marks the failure, and backup_save refuses to write when it sees one. This
  // warning replaces any earlier one.
  if (!named) {
    place->folder[0] = '\0';
    std::snprintf(place->warning, sizeof place->warning,
                  "no backup folder: HOME is not set or the path is too long (give --backup-dir)");
  }
  return named;
}

int backup_history_url_valid(const char* url) {
  // The counts are the lengths of the two prefixes; nothing after the prefix is examined. An empty
  // url passes and means the history stays in the folder.
  return url[0] == '\0' || std::strncmp(url, "postgresql://", 13) == 0 ||
         std::strncmp(url, "postgres://", 11) == 0;
}

void backup_serial_name(const uint8_t* image, char* out) {
  const int length = serial_length(image);
  // Covers both the erased field (-1) and one with nothing left after trimming (0).
  if (length <= 0) {
    std::snprintf(out, BACKUP_SERIAL_NAME_SIZE, "%s", BACKUP_UNKNOWN_SERIAL);
    return;
  }
  static const char HEX[] = "0123456789ABCDEF";
  int n = 0;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = image[IMAGE_SERIAL_NUMBER + i];
    // Each byte takes one or three characters, which is what BACKUP_SERIAL_NAME_SIZE allows for.
    // "A/1" becomes "A%2F1", so the result stays a single folder name, and ".x" becomes "%2Ex".
    if (name_character(c, i == 0)) {
      out[n++] = static_cast<char>(c);
    } else {
      out[n++] = '%';
      out[n++] = HEX[c >> 4];
      out[n++] = HEX[c & 0x0F];
    }
  }
  out[n] = '\0';
}

void backup_serial_text(const uint8_t* image, char* out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  const int length = serial_length(image);
  size_t n = 0;
  for (int i = 0; i < length; ++i) {
    const uint8_t c = image[IMAGE_SERIAL_NUMBER + i];
    char piece[8];
    // The backslash is escaped as well, so that a "\x" in the result marks an escape and not a
    // character of the serial number.
    if (c >= 0x20 && c < 0x7F && c != '\\')
      std::snprintf(piece, sizeof piece, "%c", c);
    else
      std::snprintf(piece, sizeof piece, "\\x%02X", c);
    const size_t add = std::strlen(piece);
    // A piece goes in whole or not at all: with size 5 and "AB" written, a four-character escape
    // no longer fits and the text ends at "AB". The copy below takes the NUL along, so the text is
    // terminated after each step.
    if (n + add >= size) break;
    std::memcpy(out + n, piece, add + 1);
    n += add;
  }
}

int backup_file_name(const uint8_t* image, time_t when, const char* program, char* out,
                     size_t size) {
  char serial[BACKUP_SERIAL_NAME_SIZE];
  backup_serial_name(image, serial);
  struct tm utc;
  // UTC keeps the names independent of the machine's time zone, and the fixed-width stamp makes
  // them sort by time for one serial number. A `when` of 0 gives "19700101T000000Z".
  if (gmtime_r(&when, &utc) == nullptr) return 0;
  char stamp[32];
  if (strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc) == 0) return 0;
  return fits(std::snprintf(out, size, "%s/%s-%s.img", serial, stamp, program), size);
}

int backup_save(const BackupPlace& place, const uint8_t* image, time_t when, const char* program,
                BackupSaved* saved) {
  saved->path[0] = '\0';
  saved->message[0] = '\0';
  saved->error = 0;
  char name[BACKUP_PATH_SIZE];
  char path[BACKUP_PATH_SIZE];
  int ok = place.folder[0] != '\0' && backup_file_name(image, when, program, name, sizeof name) &&
           fits(std::snprintf(path, sizeof path, "%s/%s", place.folder, name), sizeof path);
  // A truncated snprintf leaves no errno, so one is set here for the report at the end.
  if (!ok) errno = ENAMETOOLONG;
  if (ok) {
    // The serial number's folder: the path up to the last '/'.
    char folder[BACKUP_PATH_SIZE];
    std::snprintf(folder, sizeof folder, "%s", path);
    *std::strrchr(folder, '/') = '\0';
    ok = store_make_folders(folder);
  }
  if (ok) {
    // Later attempts are built from the unchanged `path`, so the suffixes do not pile up:
    // "X-p.img" is followed by "X-p-2.img" and "X-p-3.img", not "X-p-2-3.img".
    const size_t stem = std::strlen(path) - 4;  // before ".img"
    char attempt[BACKUP_PATH_SIZE];
    std::snprintf(attempt, sizeof attempt, "%s", path);
    ok = 0;
    for (int n = 1; n <= BACKUP_SAME_NAME_TRIES && !ok; ++n) {
      // The plain name may fit where the one with a suffix does not, so the length is checked
      // again for each attempt.
      if (n > 1 && !fits(std::snprintf(attempt, sizeof attempt, "%.*s-%d.img",
                                       static_cast<int>(stem), path, n),
                         sizeof attempt)) {
        errno = ENAMETOOLONG;
        break;
      }
      ok = store_new_file(attempt, image, IMAGE_SIZE);
      // A name already taken is the one failure worth another try; a full disk or a denied folder
      // would fail the same way under the next name. When all the names are taken, EEXIST is what
      // gets reported.
      if (!ok && errno != EEXIST) break;
    }
    if (ok) std::snprintf(saved->path, sizeof saved->path, "%s", attempt);
  }
  if (!ok) {
    // EIO stands in when errno is 0, so a failed save cannot carry the error value that means
    // success.
    saved->error = errno != 0 ? errno : EIO;
    std::snprintf(saved->message, sizeof saved->message, "cannot save the backup in %s: %s",
                  place.folder[0] != '\0' ? place.folder : "(no folder)",
                  std::strerror(saved->error));
  }
  return ok;
}

int backup_load(const char* path, uint8_t* image, char* message, size_t size) {
  std::string bytes;
  // The size passed is the upper limit, so a longer file fails here with EFBIG, while a shorter
  // one is read and caught by the length check below.
  if (!store_read_file(path, IMAGE_SIZE, bytes)) {
    if (errno == EFBIG || errno == EINVAL || errno == EISDIR)
      std::snprintf(message, size, "%s is not a %d-byte radio image%s", path, IMAGE_SIZE,
                    errno == EFBIG ? "" : " (not a regular file)");
    else
      std::snprintf(message, size, "cannot read %s: %s", path, std::strerror(errno));
    return 0;
  }
  if (bytes.size() != size_t(IMAGE_SIZE)) {
    std::snprintf(message, size, "%s is not a %d-byte radio image", path, IMAGE_SIZE);
    return 0;
  }
  // `image` is written after all the checks, so a failed load leaves the caller's memory as it
  // was.
  std::memcpy(image, bytes.data(), bytes.size());
  return 1;
}
