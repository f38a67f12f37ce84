// Serial devices from sysfs, /dev and /proc.
#include "platform/ports.h"

#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ports_files.h"
#include "platform/ports_proc.h"
#include "platform/serial.h"

using ports_files::put;
using ports_files::read_line;

namespace ports_files {

// Returns 1 only when the whole text and its terminator fit. Otherwise `out` becomes "", so a
// caller sees an empty field or path and never a shortened one that names something else. `size`
// must be at least 1.
int put(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(out, size, format, args);
  va_end(args);
  // vsnprintf's length leaves out the terminator, so a length equal to `size` is already too long:
  // 16 bytes hold 15 characters.
  if (length >= 0 && static_cast<size_t>(length) < size) return 1;
  out[0] = '\0';
  return 0;
}

// A file that is missing, unreadable or empty gives "", which callers take as "attribute not
// there". A line longer than the buffer is cut.
void read_line(const char* path, char* out, size_t size) {
  out[0] = '\0';
  FILE* file = fopen(path, "r");
  if (file == nullptr) return;
  if (fgets(out, static_cast<int>(size), file) == nullptr) out[0] = '\0';
  fclose(file);
  // Callers compare the value whole or check where the number ends, so the newline has to go.
  out[strcspn(out, "\r\n")] = '\0';
}

// Gives the last component of the link's target: "../../bus/usb/drivers/ftdi_sio" yields
// "ftdi_sio". No link yields "".
void link_name(const char* path, char* out, size_t size) {
  out[0] = '\0';
  char target[PATH_MAX];
  // readlink adds no terminator; the byte held back makes room for it.
  ssize_t length = readlink(path, target, sizeof target - 1);
  if (length <= 0) return;
  target[length] = '\0';
  const char* slash = strrchr(target, '/');
  put(out, size, "%s", slash != nullptr ? slash + 1 : target);
}

const char NONE_FOUND[] =
    "no serial devices found (a USB adapter shows up as /dev/ttyUSBn or\n"
    "/dev/ttyACMn once plugged in; dmesg tells what the kernel saw)\n";

}  // namespace ports_files

namespace {

// Counts the starting directory too, so the walk looks at that one and at most five parents.
constexpr int USB_LEVELS_UP = 6;  // from the tty's device to its USB device

// A built-in UART that reports no chip (type 0, "unknown") is a port
// without hardware behind it.
bool uart_missing(const char* class_dir) {
  char path[PATH_MAX + 16];
  char type[32];
  put(path, sizeof path, "%s/type", class_dir);
  read_line(path, type, sizeof type);
  // A device without a type file reads as "", which is not "0", and is kept.
  return strcmp(type, "0") == 0;
}

// Walks up from the tty's device to the USB device that holds it; the
// interface passed on the way is the position.
void usb_identity(const char* device_dir, PortInfo* port) {
  char dir[PATH_MAX];
  // Cutting the last component off a path leads to the true parent only once the links are
  // resolved.
  if (realpath(device_dir, dir) == nullptr) return;
  char interface[64] = "";
  for (int level = 0; level < USB_LEVELS_UP; level++) {
    char path[PATH_MAX + 16];
    char vendor[16], product[16];
    put(path, sizeof path, "%s/idVendor", dir);
    read_line(path, vendor, sizeof vendor);
    // The walk ends at the first directory with an idVendor. From ".../1-1.2/1-1.2:1.0/ttyUSB0" it
    // passes "ttyUSB0", remembers "1-1.2:1.0" and stops at "1-1.2", so the position is
    // "1-1.2:1.0".
    if (vendor[0] != '\0') {
      put(path, sizeof path, "%s/idProduct", dir);
      read_line(path, product, sizeof product);
      put(port->usb_id, sizeof port->usb_id, "%.4s:%.4s", vendor, product);
      put(port->position, sizeof port->position, "%s", interface);
      char maker[128], name[128];
      put(path, sizeof path, "%s/manufacturer", dir);
      read_line(path, maker, sizeof maker);
      put(path, sizeof path, "%s/product", dir);
      read_line(path, name, sizeof name);
      put(port->product, sizeof port->product, "%s%s%s", maker,
          maker[0] != '\0' && name[0] != '\0' ? " " : "", name);
      return;
    }
    char* slash = strrchr(dir, '/');
    if (slash == nullptr || slash == dir) return;
    // The name must be saved before the cut below removes it. PCI directories higher up have a
    // colon too, but for a device that is not USB the saved name is simply dropped.
    if (strchr(slash + 1, ':') != nullptr) put(interface, sizeof interface, "%s", slash + 1);
    *slash = '\0';
  }
}

// The name under `root`/dev/serial/`kind` that leads to `device`.
void stable_name(const char* root, const char* kind, const char* device, char* out, size_t size) {
  // Compares fully resolved paths, since the entries are links such as "../../ttyUSB0". When
  // nothing matches `out` is not touched, so the caller must have cleared it.
  char folder[PATH_MAX];
  put(folder, sizeof folder, "%s/dev/serial/%s", root, kind);
  char device_real[PATH_MAX];
  if (realpath(device, device_real) == nullptr) return;
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char path[PATH_MAX + 256];
    char real[PATH_MAX];
    put(path, sizeof path, "%s/%s", folder, entry->d_name);
    if (realpath(path, real) != nullptr && strcmp(real, device_real) == 0) {
      put(out, size, "%s", path);
      break;
    }
  }
  closedir(dir);
}

// The FTDI latency timer beside the tty's device, and whether this user
// may write it.
void latency(const char* device_dir, const PortsUser* user, PortInfo* port) {
  // Set before any return: the 0 that fill leaves would read as a real timer of 0 ms.
  port->latency_ms = PORTS_LATENCY_NONE;
  char path[PATH_MAX + 32];
  put(path, sizeof path, "%s/latency_timer", device_dir);
  char value[16];
  read_line(path, value, sizeof value);
  char* end = nullptr;
  long ms = strtol(value, &end, 10);
  // The empty value needs its own test, because strtol stops at the terminator there just as it
  // does after a complete number.
  if (value[0] == '\0' || *end != '\0' || ms < 0 || ms > 255) return;
  port->latency_ms = static_cast<int>(ms);
  struct stat info;
  if (stat(path, &info) != 0) return;
  const unsigned mode = info.st_mode & 07777;
  // Writing is all it takes: read and write bits alike for ports_user_may.
  const unsigned as_rw = ((mode & 0222) << 1) | (mode & 0222);
  // For mode 0644 the write bits are 0200, which become 0600: the owner passes, group and others
  // do not.
  port->latency_writable = ports_user_may(*user, info.st_uid, info.st_gid, as_rw);
  // access() answers for this process, so it counts only when `user` is the one this process runs
  // as.
  if (!port->latency_writable && user->uid == geteuid())
    port->latency_writable = access(path, W_OK) == 0;
}

// If the device node cannot be examined, the fields keep the zeros from fill and may_open stays 0.
void access_of(const PortsUser& user, PortInfo* port) {
  struct stat info;
  if (stat(port->device, &info) != 0) return;
  port->mode = info.st_mode & 07777;
  // The C library hands out a shared buffer here, so the name is copied at once, and these lookups
  // must not run in two threads together.
  const struct passwd* owner = getpwuid(info.st_uid);
  if (owner != nullptr && owner->pw_name != nullptr)
    put(port->owner, sizeof port->owner, "%s", owner->pw_name);
  const struct group* entry = getgrgid(info.st_gid);
  if (entry != nullptr && entry->gr_name != nullptr)
    put(port->owner_group, sizeof port->owner_group, "%s", entry->gr_name);
  port->may_open = ports_user_may(user, info.st_uid, info.st_gid, port->mode);
  // An access list may grant what the bits do not.
  if (!port->may_open && user.uid == geteuid())
    port->may_open = access(port->device, R_OK | W_OK) == 0;
  if (!port->may_open) serial_group_hint(port->device, port->group, sizeof port->group);
}

bool fill(const char* root, const char* name, const PortsUser& user,
          const ports_proc::OpenFiles& files, PortInfo* port) {
  // The helpers below leave their fields alone when they find nothing, so "" and 0 have to be in
  // place first. On false the caller uses the same slot for the next device.
  memset(port, 0, sizeof *port);
  char class_dir[PATH_MAX];
  put(class_dir, sizeof class_dir, "%s/sys/class/tty/%s", root, name);
  char device_dir[PATH_MAX + 16];
  put(device_dir, sizeof device_dir, "%s/device", class_dir);
  struct stat info;
  if (stat(device_dir, &info) != 0) return false;  // a virtual terminal or a pty
  if (uart_missing(class_dir)) return false;
  put(port->name, sizeof port->name, "%s", name);
  put(port->device, sizeof port->device, "%s/dev/%s", root, name);
  char path[PATH_MAX + 32];
  put(path, sizeof path, "%s/driver", device_dir);
  ports_files::link_name(path, port->driver, sizeof port->driver);
  put(path, sizeof path, "%s/dev", class_dir);
  read_line(path, port->number, sizeof port->number);
  usb_identity(device_dir, port);
  stable_name(root, "by-id", port->device, port->by_id, sizeof port->by_id);
  stable_name(root, "by-path", port->device, port->by_path, sizeof port->by_path);
  latency(device_dir, &user, port);
  access_of(user, port);
  port->holder_count = ports_proc::holders(files, port->device, port->holders, PORTS_HOLDERS_MAX);
  return true;
}

}  // namespace

void ports_user_self(PortsUser* user) {
  memset(user, 0, sizeof *user);
  user->uid = geteuid();
  // One place is held back for the effective group, which getgroups need not include. A failure
  // counts as no groups and leaves the effective group alone.
  int count = getgroups(PORTS_GROUPS_MAX - 1, user->session);
  user->session_count = count > 0 ? count : 0;
  user->session[user->session_count++] = getegid();
  const struct passwd* entry = getpwuid(user->uid);
  // Without an account entry the name stays "" and listed_count 0.
  if (entry == nullptr || entry->pw_name == nullptr) return;
  put(user->name, sizeof user->name, "%s", entry->pw_name);
  int listed = PORTS_GROUPS_MAX;
  // getgrouplist returns -1 when the groups exceed the array; listed_count then stays 0.
  if (getgrouplist(entry->pw_name, entry->pw_gid, user->listed, &listed) >= 0)
    user->listed_count = listed;
}

int ports_user_may(const PortsUser& user, uid_t uid, gid_t gid, unsigned mode) {
  if (user.uid == 0) return 1;
  const unsigned rw_owner = S_IRUSR | S_IWUSR, rw_group = S_IRGRP | S_IWGRP,
                 rw_other = S_IROTH | S_IWOTH;
  // The first class that fits decides alone, as in the kernel: an owner facing mode 0060 is
  // refused even as a member of the group. Only session groups count, so a membership added after
  // login does not help yet.
  if (user.uid == uid) return (mode & rw_owner) == rw_owner;
  for (int i = 0; i < user.session_count; i++)
    if (user.session[i] == gid) return (mode & rw_group) == rw_group;
  return (mode & rw_other) == rw_other;
}

int ports_scan(const char* root, PortInfo* out, int max) {
  PortsUser user;
  ports_user_self(&user);
  return ports_scan_for(root, user, out, max);
}

int ports_scan_for(const char* root, const PortsUser& user, PortInfo* out, int max) {
  char class_tty[PATH_MAX];
  put(class_tty, sizeof class_tty, "%s/sys/class/tty", root);
  DIR* dir = opendir(class_tty);
  if (dir == nullptr) return 0;
  // The open files are gathered once and used for every device, instead of walking /proc again for
  // each.
  const ports_proc::OpenFiles files = ports_proc::open_files(root);
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    // The limit applies before sorting, so beyond `max` devices the directory's order decides
    // which are kept.
    if (count >= max) break;
    if (entry->d_name[0] == '.') continue;
    if (fill(root, entry->d_name, user, files, &out[count])) count++;
  }
  closedir(dir);
  // Plain text order: "ttyUSB10" comes before "ttyUSB2".
  std::sort(out, out + count,
            [](const PortInfo& a, const PortInfo& b) { return strcmp(a.device, b.device) < 0; });
  return count;
}

int ports_print_from(FILE* out, const char* root) {
  // Static because the table takes about 100 KB. Calls share it, so two threads must not print at
  // once.
  static PortInfo ports[PORTS_MAX];
  int count = ports_scan(root, ports, PORTS_MAX);
  if (count == 0) {
    fputs(ports_files::NONE_FOUND, out);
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
    if (port.by_path[0] != '\0') fprintf(out, "    %s\n", port.by_path);
  }
  fprintf(out,
          "Choose one with -p DEVICE; the stable name stays the same when the cable is replugged\n"
          "(by-path: as long as it stays in the same USB socket). radports tells what is wrong\n"
          "with a device.\n");
  return count;
}

int ports_print(FILE* out) { return ports_print_from(out, ""); }
