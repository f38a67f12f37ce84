// Storing a sheet.
#include "sheet/save.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/store.h"
#include "sheet/fleet.h"
#include "sheet/html.h"

namespace {

constexpr size_t SHEET_MAX_SIZE = 64u << 20;  // bytes of an existing file looked into

// 1 when `bytes` is a sheet of `kind`: a page that carries our mark near its
// start, or a CSV that starts with the delivery sheet's header.
int is_sheet(const std::string& bytes, SheetKind kind) {
  if (kind == SHEET_PAGE) {
    const size_t mark = bytes.find(HTML_SHEET_MARK);
    return bytes.rfind("<!DOCTYPE html>", 0) == 0 && mark != std::string::npos && mark < 512;
  }
  std::string header;
  sheet_fleet_csv_header(header);
  return bytes.rfind(header, 0) == 0;
}

}  // namespace

SheetKind sheet_kind_of(const std::string& path) {
  const bool csv = path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".csv") == 0;
  return csv ? SHEET_CSV : SHEET_PAGE;
}

int sheet_check(const std::string& path, SheetKind kind, std::string* message) {
  struct stat existing;
  if (stat(path.c_str(), &existing) == 0) {
    std::string old;
    if (!S_ISREG(existing.st_mode) || !store_read_file(path.c_str(), SHEET_MAX_SIZE, old) ||
        !is_sheet(old, kind)) {
      *message = path + " is not a " + (kind == SHEET_CSV ? "delivery sheet" : "sheet") +
                 " of this suite; it is left as it is";
      return 0;
    }
  }
  if (!store_check(path.c_str())) {
    *message = "cannot write " + path + ": " + std::strerror(errno);
    return 0;
  }
  return 1;
}

int sheet_save(const std::string& path, SheetKind kind, const std::string& page,
               std::string* message) {
  if (!sheet_check(path, kind, message)) return 0;
  if (!store_file(path.c_str(), page.data(), page.size())) {
    *message = "cannot write " + path + ": " + std::strerror(errno) + "; the file is as it was";
    return 0;
  }
  return 1;
}
