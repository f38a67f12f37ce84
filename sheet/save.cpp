// Storing a sheet.
#include "sheet/save.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/store.h"

namespace {

constexpr size_t SHEET_MAX_SIZE = 64u << 20;  // bytes of an existing file looked into

}  // namespace

int sheet_save(const std::string& path, const std::string& page, std::string* message) {
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      *message = path + " is not a regular file; it is left as it is";
      return 0;
    }
    std::string old;
    if (store_read_file(path.c_str(), SHEET_MAX_SIZE, old) && old.find('\0') != std::string::npos) {
      *message = path + " holds binary data, not a sheet; it is left as it is";
      return 0;
    }
  }
  if (!store_file(path.c_str(), page.data(), page.size())) {
    *message = "cannot write " + path + ": " + std::strerror(errno) + "; the file is as it was";
    return 0;
  }
  return 1;
}
