// Why a serial device cannot be used, and what mends it.
#include <ctype.h>
#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "platform/ports_files.h"
#include "platform/ports_proc.h"
#include "platform/serial.h"

using ports_files::put;
using ports_files::read_line;

namespace {

// The folders udev reads rules from, the administrator's first: a file there
// takes the place of one of the same name in the others.
const char* const RULE_FOLDERS[] = {"/etc/udev/rules.d", "/usr/lib/udev/rules.d",
                                    "/lib/udev/rules.d"};

// The chips of USB serial adapters: their vendor, name and kernel driver.
struct Chip {
  // Four hex digits, matched without regard to case against the start of a "vendor:product" id.
  const char* vendor;
  const char* name;
  // Goes into the modprobe command of a fix, and also selects the separate advice for pl2303.
  const char* module;
};
const Chip CHIPS[] = {
    {"0403", "FTDI", "ftdi_sio"},
    {"10c4", "CP210x", "cp210x"},
    {"1a86", "CH34x", "ch341"},
    {"067b", "PL2303", "pl2303"},
};

// Only the vendor half is looked at: "1a86:7523" and any other 1a86 product give the CH34x entry.
// An id built from missing files is ":" and matches nothing, so the result is null.
const Chip* chip_of(const char* usb_id) {
  for (const Chip& chip : CHIPS)
    if (strncasecmp(usb_id, chip.vendor, 4) == 0) return &chip;
  return nullptr;
}

std::string lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 127 can be; hence the cast.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// A file that cannot be opened gives the same "" as an empty one. find_brltty_rules and
// modemmanager_ignores both rely on that.
std::string file_text(const char* path) {
  std::string text;
  FILE* file = fopen(path, "r");
  if (file == nullptr) return text;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
  fclose(file);
  return text;
}

// brltty's rule file as udev uses it: the first of the folders that has
// one of that name; a file there that is empty or leads to /dev/null turns
// it off.
void find_brltty_rules(const char* root, char* out, size_t size) {
  out[0] = '\0';
  // Each name is kept between slashes, which no file name can contain, so "brltty.rules" is not
  // mistaken for the tail of "85-brltty.rules".
  std::string seen;  // names already decided by an earlier folder
  for (const char* folder : RULE_FOLDERS) {
    char path[PATH_MAX];
    put(path, sizeof path, "%s%s", root, folder);
    DIR* dir = opendir(path);
    if (dir == nullptr) continue;
    while (const dirent* entry = readdir(dir)) {
      if (strstr(entry->d_name, "brltty") == nullptr) continue;
      const std::string name = std::string("/") + entry->d_name + "/";
      if (seen.find(name) != std::string::npos) continue;
      // The name is noted before the contents are looked at. An empty file in /etc therefore still
      // hides the one of the same name under /usr/lib, which is how a rule is switched off.
      seen += name;
      char file[PATH_MAX + 256];
      put(file, sizeof file, "%s/%s", path, entry->d_name);
      // The first file with any text is kept; later ones do not replace it.
      if (out[0] == '\0' && !file_text(file).empty()) put(out, size, "%s", file);
    }
    closedir(dir);
  }
}

// The udev rule text names this adapter: ENV{PRODUCT}=="1a86/7523/*" (hex
// without leading zeros), or idVendor and idProduct on one line.
bool rules_name(const std::string& rules, const char* usb_id) {
  // Exactly "VVVV:PPPP", nine characters, so the two halves can be cut at fixed places. An empty
  // id of a built-in port ends here.
  if (strlen(usb_id) != 9) return false;
  std::string vendor = lower(std::string(usb_id, 4)), product = lower(std::string(usb_id + 5, 4));
  // Turns "0403" into "403", and "0000" into "0" rather than nothing.
  auto bare = [](std::string hex) {
    size_t first = hex.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : hex.substr(first);
  };
  const std::string text = lower(rules);
  // The opening quote and the closing slash pin both numbers: for 0403:6001 the search is for
  // "403/6001/ with its quote, which a rule for 1403/6001 does not contain.
  if (text.find("\"" + bare(vendor) + "/" + bare(product) + "/") != std::string::npos) return true;
  // The idVendor form is checked line by line. Over the whole text, the vendor of one rule and the
  // product of another would pass as a match.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find("idvendor}==\"" + vendor + "\"") != std::string::npos &&
        line.find("idproduct}==\"" + product + "\"") != std::string::npos)
      return true;
    // Steps over the newline. After a last line without one, `start` lies past the end and the
    // loop stops.
    start = end + 1;
  }
  return false;
}

// udev's own record of the device says ModemManager is to leave it alone.
bool modemmanager_ignores(const char* root, const PortInfo& port) {
  // The record is named after the device number, "c188:0" for 188:0, so without a number there is
  // nothing to look up.
  if (port.number[0] == '\0') return false;
  char path[PATH_MAX];
  put(path, sizeof path, "%s/run/udev/data/c%s", root, port.number);
  const std::string text = file_text(path);
  // The newline belongs to the search, so that a value merely beginning with 1 does not count. A
  // missing record reads as "" and gives false, which lets the warning appear.
  return text.find("E:ID_MM_DEVICE_IGNORE=1\n") != std::string::npos ||
         text.find("E:ID_MM_PORT_IGNORE=1\n") != std::string::npos;
}

// The command that writes and loads the rule for this device.
void rule_fix(const PortInfo& port, char* out, size_t size) {
  // A USB adapter is named by its id, and replugging it makes udev apply the new rule. A built-in
  // port has no id and cannot be replugged, so it is named by its device and the last command
  // triggers udev instead.
  if (port.usb_id[0] != '\0')
    put(out, size,
        "radports --udev-rule %s | sudo tee /etc/udev/rules.d/99-zantq.rules && "
        "sudo udevadm control --reload, then replug the cable",
        port.usb_id);
  else
    put(out, size,
        "radports --for %s | sudo tee /etc/udev/rules.d/99-zantq.rules && "
        "sudo udevadm control --reload && sudo udevadm trigger %s",
        port.device, port.device);
}

void brltty_fix(const PortsSystem& system, char* out, size_t size) {
  // The link to /dev/null must bear the very name of the rule file to hide it, the same precedence
  // find_brltty_rules follows. ports_orphans can come here without a rule file found; the fallback
  // name serves then.
  const char* slash = strrchr(system.brltty_rules, '/');
  put(out, size,
      "without a Braille display: sudo apt-get remove brltty; with one: "
      "sudo ln -s /dev/null /etc/udev/rules.d/%s && sudo udevadm control --reload",
      slash != nullptr ? slash + 1 : "85-brltty.rules");
}

// Takes the next free slot, cleared, or returns null with *count unchanged when `max` is reached.
// Since it counts the problem at once, callers put it last in their condition, after every test
// that could still rule the problem out.
PortsProblem* add(PortsProblem* out, int max, int* count, PortsFinding finding, int blocks) {
  if (*count >= max) return nullptr;
  PortsProblem* problem = &out[(*count)++];
  memset(problem, 0, sizeof *problem);
  problem->finding = finding;
  problem->blocks = blocks;
  return problem;
}

// Two holders read "minicom (PID 4242), cat (PID 17)". PORTS_HOLDERS_MAX entries fit in
// PORTS_TEXT_SIZE; with a smaller buffer the text could become "" as put leaves nothing partial.
void holders_text(const PortHolder* holders, int count, char* out, size_t size) {
  out[0] = '\0';
  std::string text;
  for (int i = 0; i < count; i++) {
    if (i > 0) text += ", ";
    text += std::string(holders[i].name) + " (PID " + std::to_string(holders[i].pid) + ")";
  }
  put(out, size, "%s", text.c_str());
}

bool in(const gid_t* groups, int count, gid_t gid) {
  for (int i = 0; i < count; i++)
    if (groups[i] == gid) return true;
  return false;
}

// Which way of opening the device the user lacks.
enum Access { ACCESS_OK, ACCESS_JOIN, ACCESS_LOG_IN, ACCESS_NONE };

Access access_need(const PortsUser& user, const char* device, char* group, size_t size) {
  group[0] = '\0';
  struct stat info;
  // A device that cannot be examined is no question of permission, so no access problem is
  // reported for it.
  if (stat(device, &info) != 0) return ACCESS_OK;
  // st_mode still holds the file type here, which does no harm: ports_user_may masks out the read
  // and write bits it needs.
  if (ports_user_may(user, info.st_uid, info.st_gid, info.st_mode)) return ACCESS_OK;
  if (!serial_group_hint(device, group, size)) return ACCESS_NONE;
  // The session's groups have just failed the test. If the group database lists the user all the
  // same, the membership is newer than the login and logging in again is enough; otherwise the
  // user has to be added first.
  return in(user.listed, user.listed_count, info.st_gid) ? ACCESS_LOG_IN : ACCESS_JOIN;
}

// The name part of a device before its number: "ttyUSB" of "ttyUSB0".
std::string kind_of(const char* name) {
  std::string text(name);
  // Only the digits at the end go, so "ttyS10" gives "ttyS". A name made of digits alone stays
  // whole.
  size_t end = text.find_last_not_of("0123456789");
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The one device of the kind of `name` there now, "" when none or several.
std::string only_of_kind(const PortInfo* ports, int count, const char* name) {
  std::string found;
  for (int i = 0; i < count; i++) {
    // The old name itself is passed over, since the adapter is sought under another one. With
    // ttyUSB0 gone and only ttyUSB1 present the answer is "/dev/ttyUSB1"; with ttyUSB1 and ttyUSB2
    // both there it would be a guess, so it is "".
    if (kind_of(ports[i].name) != kind_of(name) || strcmp(ports[i].name, name) == 0) continue;
    if (!found.empty()) return "";
    found = ports[i].device;
  }
  return found;
}

}  // namespace

void ports_system_read(const char* root, PortsSystem* system) {
  // Clearing first lets root, process ids and rule path be read as "none" wherever a search finds
  // nothing. The result is a snapshot: a daemon started or stopped later shows only after another
  // call.
  memset(system, 0, sizeof *system);
  put(system->root, sizeof system->root, "%s", root);
  system->brltty_pid = ports_proc::find_process(root, "brltty");
  system->modemmanager_pid = ports_proc::find_process(root, "ModemManager");
  find_brltty_rules(root, system->brltty_rules, sizeof system->brltty_rules);
}

int ports_diagnose(const PortsSystem& system, const PortsUser& user, const PortInfo& port,
                   PortsProblem* out, int max) {
  // The three access findings exclude one another, so one device yields five problems at most,
  // within PORTS_PROBLEMS_MAX. The blocks below stand in the order of PortsFinding and must stay
  // so, because nothing sorts the result.
  int count = 0;
  PortsProblem* problem;
  if (port.holder_count > 0 && (problem = add(out, max, &count, PORTS_BUSY, 1)) != nullptr) {
    char who[PORTS_TEXT_SIZE];
    holders_text(port.holders, port.holder_count, who, sizeof who);
    put(problem->text, sizeof problem->text, "in use by %s", who);
    // The text names all holders gathered, the fix only the first; after closing it, another run
    // shows whether others remain.
    put(problem->fix, sizeof problem->fix, "close %s (or: kill %d)", port.holders[0].name,
        port.holders[0].pid);
  }
  // Only access_need fills this, so it stays "" when the user may open the device.
  char group[64] = "";
  // An access list may let the user in where the bits do not (may_open).
  const Access need =
      port.may_open ? ACCESS_OK : access_need(user, port.device, group, sizeof group);
  // Without an account name the literal $USER goes into the command, for the shell to fill in when
  // it is pasted.
  const char* name = user.name[0] != '\0' ? user.name : "$USER";
  if (need == ACCESS_JOIN && (problem = add(out, max, &count, PORTS_JOIN_GROUP, 1)) != nullptr) {
    put(problem->text, sizeof problem->text,
        "you may not open it: group %s may, and you are not in it", group);
    put(problem->fix, sizeof problem->fix, "sudo usermod -aG %s %s, then log in again", group,
        name);
  }
  if (need == ACCESS_LOG_IN && (problem = add(out, max, &count, PORTS_LOG_IN, 1)) != nullptr) {
    put(problem->text, sizeof problem->text,
        "you may not open it yet: you were added to group %s after this login began", group);
    put(problem->fix, sizeof problem->fix, "log in again (or: newgrp %s)", group);
  }
  if (need == ACCESS_NONE && (problem = add(out, max, &count, PORTS_NO_GROUP, 1)) != nullptr) {
    // The mode is shown because no membership helps here: the permission bits themselves have to
    // change, which the udev rule does.
    put(problem->text, sizeof problem->text,
        "you may not open it, and no group may (group %s, mode %04o)",
        port.owner_group[0] != '\0' ? port.owner_group : "?", port.mode);
    rule_fix(port, problem->fix, sizeof problem->fix);
  }
  // The cheap tests come first, so the rule file is read only when brltty runs, the device is USB
  // and a rule file was found.
  if (system.brltty_pid > 0 && port.usb_id[0] != '\0' && system.brltty_rules[0] != '\0' &&
      rules_name(file_text(system.brltty_rules), port.usb_id) &&
      (problem = add(out, max, &count, PORTS_BRLTTY, 1)) != nullptr) {
    put(problem->text, sizeof problem->text,
        "brltty (PID %d) runs, and its udev rules (%s) take USB %s for a Braille display: "
        "the device vanishes",
        system.brltty_pid, system.brltty_rules, port.usb_id);
    brltty_fix(system, problem->fix, sizeof problem->fix);
  }
  // Passed with blocks 0: the port still works, so print_port shows a warning and calls the device
  // ready.
  if (system.modemmanager_pid > 0 && !modemmanager_ignores(system.root, port) &&
      (problem = add(out, max, &count, PORTS_MODEMMANAGER, 0)) != nullptr) {
    put(problem->text, sizeof problem->text,
        "ModemManager (PID %d) runs, and no udev rule keeps it off this device: it opens new "
        "ports for a while and sends them AT commands",
        system.modemmanager_pid);
    rule_fix(port, problem->fix, sizeof problem->fix);
  }
  // Devices without a timer hold PORTS_LATENCY_NONE, -1, and drop out at the first test. A timer
  // of 16 ms the user may write is no problem either; one the user may not write gives "up to 16
  // ms late".
  if (port.latency_ms > 1 && !port.latency_writable &&
      (problem = add(out, max, &count, PORTS_LATENCY, 0)) != nullptr) {
    put(problem->text, sizeof problem->text,
        "FTDI latency timer %d ms, and you may not change it: each short reply of the radio "
        "comes up to %d ms late",
        port.latency_ms, port.latency_ms);
    rule_fix(port, problem->fix, sizeof problem->fix);
  }
  return count;
}

int ports_orphans(const PortsSystem& system, PortsOrphan* out, int max) {
  std::vector<PortInfo> ports(PORTS_MAX);
  // Scanned afresh to learn which USB positions already have a serial device. Only the positions
  // are used, so it does not matter for which user access was judged.
  const int port_count = ports_scan(system.root, ports.data(), PORTS_MAX);
  char folder[PATH_MAX];
  put(folder, sizeof folder, "%s/sys/bus/usb/devices", system.root);
  DIR* dir = opendir(folder);
  if (dir == nullptr) return 0;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    // Entries with a colon, "1-1.3:1.0", are interfaces; those without are whole devices or buses
    // and are skipped.
    const char* colon = strchr(entry->d_name, ':');
    if (count >= max || colon == nullptr) continue;
    char path[PATH_MAX + 512];
    char value[PORTS_TEXT_SIZE];
    put(path, sizeof path, "%s/%s/bInterfaceClass", folder, entry->d_name);
    read_line(path, value, sizeof value);
    // ff is the vendor-specific class of the USB standard. Interfaces of a standard class, such as
    // hubs, keyboards or modems, are passed over.
    if (strcasecmp(value, "ff") != 0) continue;
    // "1-1.3:1.0" becomes "1-1.3", the directory that holds the ids and the text strings; the
    // interface's own directory has the class and the driver link.
    const std::string device(entry->d_name, static_cast<size_t>(colon - entry->d_name));
    char vendor[16], product[16];
    put(path, sizeof path, "%s/%s/idVendor", folder, device.c_str());
    read_line(path, vendor, sizeof vendor);
    put(path, sizeof path, "%s/%s/idProduct", folder, device.c_str());
    read_line(path, product, sizeof product);
    char usb_id[16];
    put(usb_id, sizeof usb_id, "%.4s:%.4s", vendor, product);
    const Chip* chip = chip_of(usb_id);
    if (chip == nullptr) continue;
    bool has_tty = false;
    // The whole interface name is compared, so on an adapter with several ports each one is judged
    // by itself.
    for (int i = 0; i < port_count; i++)
      has_tty = has_tty || strcmp(ports[i].position, entry->d_name) == 0;
    if (has_tty) continue;
    // The slot is filled before it is certain to count. `count` moves only at the end of the loop,
    // so the `continue` in the last branch gives the slot back, and the memset clears what was
    // left in it.
    PortsOrphan& orphan = out[count];
    memset(&orphan, 0, sizeof orphan);
    put(orphan.position, sizeof orphan.position, "%s", entry->d_name);
    put(orphan.usb_id, sizeof orphan.usb_id, "%s", usb_id);
    put(path, sizeof path, "%s/%s/driver", folder, entry->d_name);
    // Without a driver link this stays "", which the branches below read as "no driver took it".
    ports_files::link_name(path, orphan.driver, sizeof orphan.driver);
    char maker[128], name[128];
    put(path, sizeof path, "%s/%s/manufacturer", folder, device.c_str());
    read_line(path, maker, sizeof maker);
    put(path, sizeof path, "%s/%s/product", folder, device.c_str());
    read_line(path, name, sizeof name);
    put(orphan.product, sizeof orphan.product, "%s%s%s", maker,
        maker[0] != '\0' && name[0] != '\0' ? " " : "", name);
    // usbfs means that a program in user space claimed the interface. brltty is named as that
    // program only when it is running; otherwise the next branch leaves the program unnamed.
    if (strcmp(orphan.driver, "usbfs") == 0 && system.brltty_pid > 0) {
      put(orphan.text, sizeof orphan.text,
          "no serial device: brltty (PID %d) took it for a Braille display", system.brltty_pid);
      brltty_fix(system, orphan.fix, sizeof orphan.fix);
    } else if (strcmp(orphan.driver, "usbfs") == 0) {
      put(orphan.text, sizeof orphan.text, "no serial device: a program took it through usbfs");
      put(orphan.fix, sizeof orphan.fix, "end the program that uses it, then replug the cable");
    } else if (orphan.driver[0] == '\0' && strcmp(chip->module, "pl2303") == 0) {
      // This branch has to come before the general one for "no driver", which would advise only
      // loading the module.
      put(orphan.text, sizeof orphan.text,
          "no serial device: the pl2303 driver did not take this chip (a counterfeit PL2303, "
          "or a variant this kernel does not know)");
      put(orphan.fix, sizeof orphan.fix,
          "dmesg | grep pl2303 tells which; a newer kernel may know the variant; a counterfeit "
          "chip is best replaced by a cable with an FTDI, CP210x or CH340 chip");
    } else if (orphan.driver[0] == '\0') {
      // Reached for the other chips of CHIPS, so a CP210x adapter gets "sudo modprobe cp210x".
      put(orphan.text, sizeof orphan.text, "no serial device: no driver took this %s adapter",
          chip->name);
      put(orphan.fix, sizeof orphan.fix, "sudo modprobe %s, then replug the cable", chip->module);
    } else {
      continue;  // a driver of its own has it: not a serial interface
    }
    count++;
  }
  closedir(dir);
  return count;
}

int ports_stale(const PortsSystem& system, const PortInfo* ports, int count, PortsStale* out,
                int max) {
  // Linux appends this to the target of a descriptor's link in /proc once the file has been
  // removed. The node is gone, but the process still holds it.
  static const char DELETED[] = " (deleted)";
  // Without the terminator, so it can be used as the length of the ending.
  const size_t deleted = sizeof DELETED - 1;
  const std::string tty_prefix = std::string(system.root) + "/dev/tty";
  int found = 0;
  for (const ports_proc::OpenFile& file : ports_proc::open_files(system.root)) {
    const std::string& target = file.target;
    if (found >= max) break;
    // The size is tested first: for a shorter target the subtraction would wrap round and compare
    // would throw. What passes has at least one character before the ending.
    if (target.size() <= deleted || target.compare(target.size() - deleted, deleted, DELETED) != 0)
      continue;
    // Leaves out the many other deleted files a process may hold, such as temporary ones, and
    // pseudo-terminals under /dev/pts.
    if (target.compare(0, tty_prefix.size(), tty_prefix) != 0) continue;
    const std::string device = target.substr(0, target.size() - deleted);
    bool seen = false;
    // A process can hold the same node through several descriptors; it is reported once for each
    // pair of process and device.
    for (int i = 0; i < found; i++)
      seen = seen || (out[i].holder.pid == file.pid && device == out[i].device);
    if (seen) continue;
    PortsStale& stale = out[found++];
    memset(&stale, 0, sizeof stale);
    stale.holder.pid = file.pid;
    put(stale.holder.name, sizeof stale.holder.name, "%s", file.name.c_str());
    put(stale.device, sizeof stale.device, "%s", device.c_str());
    const char* slash = strrchr(stale.device, '/');
    // `device` is a full path while only_of_kind compares bare names such as "ttyUSB0", hence the
    // part after the last slash.
    const std::string now = only_of_kind(ports, count, slash != nullptr ? slash + 1 : stale.device);
    if (!now.empty())
      put(stale.text, sizeof stale.text,
          "%s (PID %d) still holds %s, whose adapter is gone: it came back as %s",
          stale.holder.name, stale.holder.pid, stale.device, now.c_str());
    else
      put(stale.text, sizeof stale.text,
          "%s (PID %d) still holds %s, whose adapter is gone: replugged, it comes back under "
          "another name",
          stale.holder.name, stale.holder.pid, stale.device);
    // The advice rests on the by-id and by-path links being made anew at each plugging, whichever
    // ttyUSB number the kernel gives.
    put(stale.fix, sizeof stale.fix,
        "close %s (or: kill %d); name the cable by its by-path or by-id name, which stays",
        stale.holder.name, stale.holder.pid);
  }
  return found;
}

namespace {

// One device's block of the diagnosis. Returns 1 when it can be used.
int print_port(FILE* out, const PortsSystem& system, const PortsUser& user, const PortInfo& port) {
  fprintf(out, "%s", port.device);
  if (port.driver[0] != '\0') fprintf(out, "  %s", port.driver);
  if (port.usb_id[0] != '\0') fprintf(out, "  USB %s", port.usb_id);
  if (port.product[0] != '\0') fprintf(out, "  %s", port.product);
  fprintf(out, "\n");
  if (port.by_id[0] != '\0') fprintf(out, "    by-id:    %s\n", port.by_id);
  if (port.by_path[0] != '\0') fprintf(out, "    by-path:  %s\n", port.by_path);
  if (port.position[0] != '\0') fprintf(out, "    position: %s\n", port.position);
  fprintf(out, "    access:   owner %s, group %s, mode %04o: you %s open it\n",
          port.owner[0] != '\0' ? port.owner : "?",
          port.owner_group[0] != '\0' ? port.owner_group : "?", port.mode,
          port.may_open ? "may" : "may not");
  if (port.latency_ms != PORTS_LATENCY_NONE)
    fprintf(
        out, "    latency:  %d ms%s\n", port.latency_ms,
        port.latency_ms > 1 && port.latency_writable ? " (set to 1 ms while a program runs)" : "");
  // ports_diagnose clears each entry as it takes it, so the array needs no clearing; only the
  // first `found` entries may be read.
  PortsProblem problems[PORTS_PROBLEMS_MAX];
  const int found = ports_diagnose(system, user, port, problems, PORTS_PROBLEMS_MAX);
  bool blocked = false;
  for (int p = 0; p < found; p++) {
    fprintf(out, "    %s %s\n    fix:      %s\n",
            problems[p].blocks ? "problem: " : "warning: ", problems[p].text, problems[p].fix);
    // One blocking problem is enough, and warnings alone leave the device "ready to use". The same
    // flag decides the return value that the callers count.
    blocked = blocked || problems[p].blocks;
  }
  fprintf(out, "    %s\n", blocked ? "cannot be used until that is fixed" : "ready to use");
  return blocked ? 0 : 1;
}

}  // namespace

int ports_check_print(FILE* out, const PortsSystem& system, const PortsUser& user) {
  std::vector<PortInfo> ports(PORTS_MAX);
  std::vector<PortsOrphan> orphans(PORTS_MAX);
  std::vector<PortsStale> stale(PORTS_MAX);
  const int count = ports_scan_for(system.root, user, ports.data(), PORTS_MAX);
  int usable = 0;
  // print_port returns 1 for a usable device, so the sum is the number of usable ones.
  for (int i = 0; i < count; i++) usable += print_port(out, system, user, ports[i]);
  const int orphan_count = ports_orphans(system, orphans.data(), PORTS_MAX);
  for (int i = 0; i < orphan_count; i++) {
    fprintf(out, "USB %s  %s  at %s\n    problem:  %s\n    fix:      %s\n", orphans[i].usb_id,
            orphans[i].product[0] != '\0' ? orphans[i].product : "(no product text)",
            orphans[i].position, orphans[i].text, orphans[i].fix);
  }
  // Gets the devices scanned above, so that it can say under which name a lost adapter came back.
  const int stale_count = ports_stale(system, ports.data(), count, stale.data(), PORTS_MAX);
  for (int i = 0; i < stale_count; i++)
    fprintf(out, "%s\n    warning:  %s\n    fix:      %s\n", stale[i].device, stale[i].text,
            stale[i].fix);
  // Stale names do not count as devices: with nothing else found this message still follows them.
  if (count == 0 && orphan_count == 0)
    fputs(ports_files::NONE_FOUND, out);
  else
    fprintf(out, "%d of %d serial devices can be used.\n", usable, count + orphan_count);
  // Adapters without a device are part of the total and cause status 1. With two devices, one of
  // them blocked, and one orphan, the line says "1 of 3" and the status is 1. Stale names are only
  // warnings and leave the status alone.
  return count > 0 && usable == count && orphan_count == 0 ? 0 : 1;
}

int ports_check_print_devices(FILE* out, const PortsSystem& system, const PortsUser& user,
                              const char* const* paths, int count) {
  std::vector<PortInfo> ports(PORTS_MAX);
  const int found = ports_scan_for(system.root, user, ports.data(), PORTS_MAX);
  int status = 0;
  for (int i = 0; i < count; i++) {
    char real[PATH_MAX];
    // Follows a by-id or by-path link to the node, since the scan lists devices by their kernel
    // names. A link that leads nowhere fails here just as a missing device does.
    const bool there = realpath(paths[i], real) != nullptr;
    const PortInfo* port = nullptr;
    // Without a resolved path `real` holds nothing usable, so `there` is tested before each
    // comparison.
    for (int p = 0; there && p < found && port == nullptr; p++)
      if (strcmp(ports[p].device, real) == 0) port = &ports[p];
    if (port != nullptr) {
      if (!print_port(out, system, user, *port)) status = 1;
      continue;
    }
    // From here on the name led to no listed device. The status stays 1 whatever the remaining
    // names give.
    status = 1;
    char hint[PORTS_TEXT_SIZE];
    ports_open_hint(system.root, paths[i], SERIAL_NO_DEVICE, hint, sizeof hint);
    // A path that exists but was not listed, such as a plain file or a virtual terminal, gets its
    // own text; the hint is used only for a path that does not resolve.
    fprintf(out, "%s\n    problem:  %s\n", paths[i],
            there             ? "not a serial device of this machine"
            : hint[0] != '\0' ? hint
                              : "no such device (unplugged?)");
  }
  return status;
}

void ports_open_hint(const char* root, const char* path, int error, char* out, size_t size) {
  // Every early return below therefore means "nothing to add".
  out[0] = '\0';
  // Cables of a fleet fail at once on threads of their own; the user and
  // group lookups below share the C library's buffers.
  static std::mutex one_at_a_time;
  // Held to the end of the function, so the scan and the /proc search of several failing cables
  // also run one after another. Code that calls this must not hold the lock already; it is not
  // recursive.
  std::lock_guard<std::mutex> hold(one_at_a_time);
  PortsUser user;
  if (error == SERIAL_IN_USE) {
    char real[PATH_MAX];
    // The holders are sought by device node, so a stable name is resolved first.
    if (realpath(path, real) == nullptr) return;
    PortHolder holders[PORTS_HOLDERS_MAX];
    const int count =
        ports_proc::holders(ports_proc::open_files(root), real, holders, PORTS_HOLDERS_MAX);
    if (count == 0) return;  // another user's process, or a lock without a descriptor
    char who[PORTS_TEXT_SIZE];
    holders_text(holders, count, who, sizeof who);
    put(out, size, "port in use by %s", who);
  } else if (error == SERIAL_PERMISSION) {
    // Read at each call, as the membership in the group database may have changed since the last
    // failure.
    ports_user_self(&user);
    char group[64];
    switch (access_need(user, path, group, sizeof group)) {
      case ACCESS_JOIN: put(out, size, "permission denied, join group %s", group); break;
      case ACCESS_LOG_IN:
        put(out, size, "permission denied, log in again for group %s", group);
        break;
      case ACCESS_NONE: put(out, size, "permission denied, and no group may open it"); break;
      // The bits do allow it, or the device could not be examined: the cause lies elsewhere and no
      // hint is given.
      case ACCESS_OK: break;
    }
  } else if (error == SERIAL_NO_DEVICE) {
    std::vector<PortInfo> ports(PORTS_MAX);
    const int count = ports_scan(root, ports.data(), PORTS_MAX);
    const char* slash = strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    // Only a name of the kernel's own moves; a stable name that leads
    // nowhere is a cable unplugged.
    if (strncmp(name, "tty", 3) != 0) return;
    const std::string now = only_of_kind(ports.data(), count, name);
    // Says something only when exactly one other device of the same kind is present; otherwise the
    // caller keeps its plain message.
    if (!now.empty()) put(out, size, "no such device; the adapter is %s now", now.c_str());
  }
}

// Walks one cursor through the text. "1-1.2:1.0" passes as 1, "-", 1, then ".2", then ":1.0" up to
// the end. "1-1." fails for want of a digit after the dot, and "ttyUSB0" at its first character.
int ports_is_position(const char* text) {
  const char* c = text;
  auto digits = [&c] {
    const char* start = c;
    while (isdigit(static_cast<unsigned char>(*c))) c++;
    // False when no digit stood there, so an empty number is refused in each place.
    return c > start;
  };
  // The cursor moves on even when the character does not match, but the function then returns at
  // once, so nothing past the terminator is read.
  if (!digits() || *c++ != '-' || !digits()) return 0;
  while (*c == '.') {
    c++;
    if (!digits()) return 0;
  }
  if (*c == ':') {
    c++;
    if (!digits() || *c++ != '.' || !digits()) return 0;
  }
  // Anything left over, such as a second colon, makes it an ordinary name.
  return *c == '\0';
}

int ports_position_device(const char* root, const char* position, char* device, size_t size) {
  std::vector<PortInfo> ports(PORTS_MAX);
  const int count = ports_scan(root, ports.data(), PORTS_MAX);
  const size_t length = strlen(position);
  int found = -1;
  for (int i = 0; i < count; i++) {
    const char* at = ports[i].position;
    if (strcmp(at, position) == 0) {
      found = i;
      break;
    }
    // The character after the match must be the colon, or "1-1.2" would also find "1-1.21:1.0".
    // Ports that are not USB have the position "" and match no valid one.
    if (strncmp(at, position, length) == 0 && at[length] == ':') {
      if (found >= 0) return 0;  // an adapter with several: name the interface
      found = i;
    }
  }
  if (found < 0) return 0;
  // put's result is passed on, so a `device` buffer too small for the name also gives 0, with ""
  // in it.
  return put(device, size, "%s", ports[found].device);
}

int ports_resolve(const char* root, const char* name, char* out, size_t size) {
  // The form is tested first, so an ordinary device name costs no scan of the system.
  if (ports_is_position(name) && ports_position_device(root, name, out, size)) return 1;
  // Also reached when a position has no single device, after which `out` may have been emptied;
  // copying the name here gives the caller back what was typed.
  put(out, size, "%s", name);
  return 0;
}
