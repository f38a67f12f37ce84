// Serial devices from sysfs and /dev.
#include "platform/ports.h"

#include <dirent.h>
#include <stdarg.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/serial.h"

namespace {

// Turns the entries of class/tty into a sorted list of PortInfo records and prints it. ports_scan
// offers each entry to fill, which rejects it or gathers its fields through the small helpers
// above it. Those helpers share one convention: a failure leaves an empty text, and an empty path
// opens nothing, so a missing file ends as an empty field and not as an error. The device path
// must be filled in before the stable name, the access check and the group hint, which all start
// from it.
constexpr int USB_LEVELS_UP = 6;  // from the tty's device to its USB device

// Formats into `out`; a text that does not fit leaves `out` empty (a cut
// path names nothing). 1 when it fits.
__attribute__((format(printf, 3, 4))) int put(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(out, size, format, args);
  va_end(args);
  if (length >= 0 && static_cast<size_t>(length) < size) return 1;
  out[0] = '\0';
  return 0;
}

// The first line of a small text file, without its line end; "" when none.
void read_line(const char* path, char* out, size_t size) {
  out[0] = '\0';
  FILE* file = fopen(path, "r");
  if (file == nullptr) return;
  if (fgets(out, static_cast<int>(size), file) == nullptr) out[0] = '\0';
  fclose(file);
  // strcspn gives the full length when there is no line end, so this then rewrites the existing
  // terminator.
  out[strcspn(out, "\r\n")] = '\0';
}

// The last part of the target of the symbolic link `path`; "" when none.
void link_name(const char* path, char* out, size_t size) {
  out[0] = '\0';
  char target[PATH_MAX];
  // readlink adds no terminator, so one byte is held back for it.
  ssize_t length = readlink(path, target, sizeof target - 1);
  if (length <= 0) return;
  target[length] = '\0';
  const char* slash = strrchr(target, '/');
  // A target of ../../bus/usb-serial/drivers/ch341-uart gives "ch341-uart"; a target without a
  // slash is taken whole.
  put(out, size, "%s", slash != nullptr ? slash + 1 : target);
}

// A built-in UART that reports no chip (type 0, "unknown") is a port
// without hardware behind it.
bool uart_missing(const char* class_dir) {
  char path[PATH_MAX + 16];
  char type[32];
  put(path, sizeof path, "%s/type", class_dir);
  read_line(path, type, sizeof type);
  // A device without a type file reads as "" here, not "0", and so is kept.
  return strcmp(type, "0") == 0;
}

// Walks up from the tty's device to the USB device that holds it.
void usb_identity(const char* device_dir, PortInfo* port) {
  char dir[PATH_MAX];
  // The link is resolved first because the loop climbs by cutting text off the path, which reaches
  // the real parent only when no links are left in it.
  if (realpath(device_dir, dir) == nullptr) return;
  for (int level = 0; level < USB_LEVELS_UP; level++) {
    char path[PATH_MAX + 16];
    char vendor[16], product[16];
    put(path, sizeof path, "%s/idVendor", dir);
    read_line(path, vendor, sizeof vendor);
    // The first directory with an idVendor wins, so the adapter itself is found before a hub above
    // it.
    if (vendor[0] != '\0') {
      put(path, sizeof path, "%s/idProduct", dir);
      read_line(path, product, sizeof product);
      // At most four characters of each are used, so the result is at most 9 long and fits usb_id.
      put(port->usb_id, sizeof port->usb_id, "%.4s:%.4s", vendor, product);
      char maker[128], name[128];
      put(path, sizeof path, "%s/manufacturer", dir);
      read_line(path, maker, sizeof maker);
      put(path, sizeof path, "%s/product", dir);
      read_line(path, name, sizeof name);
      // The space appears only between two texts; a maker without a product name stands alone.
      put(port->product, sizeof port->product, "%s%s%s", maker,
          maker[0] != '\0' && name[0] != '\0' ? " " : "", name);
      return;
    }
    char* slash = strrchr(dir, '/');
    // The next parent would be the root directory, which cannot be a USB device.
    if (slash == nullptr || slash == dir) return;
    *slash = '\0';
  }
}

// The stable name under dev_root/serial/by-id that leads to `device`.
void stable_name(const char* dev_root, const char* device, PortInfo* port) {
  char by_id[PATH_MAX];
  put(by_id, sizeof by_id, "%s/serial/by-id", dev_root);
  char device_real[PATH_MAX];
  if (realpath(device, device_real) == nullptr) return;
  DIR* dir = opendir(by_id);
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char path[PATH_MAX + 256];
    char real[PATH_MAX];
    put(path, sizeof path, "%s/%s", by_id, entry->d_name);
    // Both sides are fully resolved before comparing, since the by-id entries are links, often
    // relative ones such as ../../ttyUSB0.
    if (realpath(path, real) != nullptr && strcmp(real, device_real) == 0) {
      put(port->by_id, sizeof port->by_id, "%s", path);
      break;
    }
  }
  closedir(dir);
}

// Fills one record, or returns false for an entry that is not a usable port. The record may be
// partly written by then, so the caller must not count it; clearing it first lets the slot be used
// again.
bool fill(const char* sys_root, const char* dev_root, const char* name, PortInfo* port) {
  memset(port, 0, sizeof *port);
  char class_dir[PATH_MAX];
  put(class_dir, sizeof class_dir, "%s/class/tty/%s", sys_root, name);
  char device_dir[PATH_MAX + 16];
  put(device_dir, sizeof device_dir, "%s/device", class_dir);
  struct stat info;
  if (stat(device_dir, &info) != 0) return false;  // a virtual terminal or a pty
  if (uart_missing(class_dir)) return false;
  put(port->device, sizeof port->device, "%s/%s", dev_root, name);
  char driver_link[PATH_MAX + 32];
  put(driver_link, sizeof driver_link, "%s/driver", device_dir);
  link_name(driver_link, port->driver, sizeof port->driver);
  usb_identity(device_dir, port);
  stable_name(dev_root, port->device, port);
  // access only asks about the permissions and leaves the device unopened, so a scan does not
  // disturb a line in use.
  port->may_open = access(port->device, R_OK | W_OK) == 0;
  if (!port->may_open) serial_group_hint(port->device, port->group, sizeof port->group);
  return true;
}

}  // namespace

int ports_scan(const char* sys_root, const char* dev_root, PortInfo* out, int max) {
  char class_tty[PATH_MAX];
  put(class_tty, sizeof class_tty, "%s/class/tty", sys_root);
  DIR* dir = opendir(class_tty);
  if (dir == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    // Tested before fill, which writes to out[count] even for an entry it rejects.
    if (count >= max) break;
    if (entry->d_name[0] == '.') continue;
    // count moves only for an accepted entry, so a rejected one is overwritten by the next and the
    // results stay without gaps.
    if (fill(sys_root, dev_root, entry->d_name, &out[count])) count++;
  }
  closedir(dir);
  // readdir gives no fixed order. The comparison is by character, so ttyUSB10 comes before
  // ttyUSB2.
  std::sort(out, out + count,
            [](const PortInfo& a, const PortInfo& b) { return strcmp(a.device, b.device) < 0; });
  return count;
}

int ports_print_from(FILE* out, const char* sys_root, const char* dev_root) {
  // Static because 64 records take over 50 KB, much for a stack; calls share this one array.
  static PortInfo ports[PORTS_MAX];
  int count = ports_scan(sys_root, dev_root, ports, PORTS_MAX);
  if (count == 0) {
    fprintf(out,
            "no serial devices found (a USB adapter shows up as /dev/ttyUSBn or\n"
            "/dev/ttyACMn once plugged in; dmesg tells what the kernel saw)\n");
    return 0;
  }
  for (int i = 0; i < count; i++) {
    const PortInfo& port = ports[i];
    fprintf(out, "%s", port.device);
    if (port.driver[0] != '\0') fprintf(out, "  %s", port.driver);
    if (port.usb_id[0] != '\0') fprintf(out, "  USB %s", port.usb_id);
    if (port.product[0] != '\0') fprintf(out, "  %s", port.product);
    if (port.may_open)
      fprintf(out, "\n    you may open it\n");
    else if (port.group[0] != '\0')
      fprintf(out, "\n    you may not open it: join group %s, then log in again\n", port.group);
    else
      fprintf(out, "\n    you may not open it (the group cannot read and write it either)\n");
    if (port.by_id[0] != '\0') fprintf(out, "    %s\n", port.by_id);
  }
  fprintf(
      out,
      "Choose one with -p DEVICE; the stable name stays the same when the cable is replugged.\n");
  return count;
}

int ports_print(FILE* out) { return ports_print_from(out, "/sys", "/dev"); }
