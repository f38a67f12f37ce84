#pragma once
// Finding the programming cable: the serial devices the system has, with
// their stable names, USB identity, driver and who may open them, and why
// one cannot be used (ports_check.cpp) with the udev rule that mends what a
// rule can (ports_rule.cpp). Read from sysfs, /dev, /proc and udev's files
// only; no device is opened.
//
// Every function that reads the system takes `root`: "" for the machine's
// own /sys, /dev, /proc, /run/udev and udev rule folders, or a folder that
// holds a tree of the same shape (the tests').
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

constexpr int PORTS_TEXT_SIZE = 256;
constexpr int PORTS_MAX = 64;
constexpr int PORTS_HOLDERS_MAX = 4;
constexpr int PORTS_GROUPS_MAX = 64;
constexpr int PORTS_PROBLEMS_MAX = 8;
constexpr int PORTS_LATENCY_NONE = -1;  // no latency timer (not an FTDI adapter)

// A process that holds a device open.
struct PortHolder {
  int pid;
  char name[32];  // its command name, from /proc/PID/comm
};

struct PortInfo {
  char device[PORTS_TEXT_SIZE];   // "/dev/ttyUSB0"
  char name[64];                  // "ttyUSB0"
  char by_id[PORTS_TEXT_SIZE];    // "/dev/serial/by-id/usb-...", "" when none
  char by_path[PORTS_TEXT_SIZE];  // "/dev/serial/by-path/pci-...", "" when none
  char usb_id[16];                // "1a86:7523", "" when not a USB device
  char product[PORTS_TEXT_SIZE];  // the USB maker and product texts, "" when none
  char driver[64];                // "ch341-uart", "" when unknown
  char position[64];     // the USB interface it sits on, "1-1.2:1.0" (bus-ports:config.interface);
                         // "" when not USB. The same socket gives the same position.
  char number[16];       // device number "188:0", "" when unknown
  int may_open;          // 1 when this user may read and write it
  char group[64];        // group to join for access, "" when none would help
  char owner[64];        // the device's owner, "" when unknown
  char owner_group[64];  // the device's group, "" when unknown
  unsigned mode;         // the device's permission bits (0660)
  int latency_ms;        // FTDI latency timer, PORTS_LATENCY_NONE when it has none
  int latency_writable;  // 1 when this user may change the latency timer
  PortHolder holders[PORTS_HOLDERS_MAX];  // other processes that hold it open
  int holder_count;
};

// The serial devices under `root`/sys/class/tty (those backed by hardware;
// a built-in UART that reports no chip is left out), with device nodes and
// stable names under `root`/dev and who holds them open (`root`/proc),
// sorted by device name. Fills up to `max` entries and returns how many.
int ports_scan(const char* root, PortInfo* out, int max);

struct PortsUser;
// ports_scan with who may open each device judged for `user`.
int ports_scan_for(const char* root, const PortsUser& user, PortInfo* out, int max);

// The list of ports_scan("") for a person, with how to use one (-p
// DEVICE); "no serial devices found" and where to look when there are
// none. Returns the number of devices.
int ports_print(FILE* out);

// ports_print over the tree at `root` (for tests).
int ports_print_from(FILE* out, const char* root);

// Who asks: the user, the groups of this login session and those the group
// database gives the user (joined since the session began, or not).
struct PortsUser {
  uid_t uid;
  char name[64];
  gid_t session[PORTS_GROUPS_MAX];  // getgroups() and the effective group
  int session_count;
  gid_t listed[PORTS_GROUPS_MAX];  // the group database's groups of `name`
  int listed_count;
};

// This process's user.
void ports_user_self(PortsUser* user);

// 1 when `user` may read and write a device of owner `uid`, group `gid` and
// permission bits `mode` (the superuser always may).
int ports_user_may(const PortsUser& user, uid_t uid, gid_t gid, unsigned mode);

// What the diagnosis found about one device.
enum PortsFinding {
  PORTS_BUSY,          // held open by other processes (named)
  PORTS_JOIN_GROUP,    // the device's group may open it, and the user is not in it
  PORTS_LOG_IN,        // the user was added to that group, but not this session
  PORTS_NO_GROUP,      // neither the user nor any group may open it
  PORTS_BRLTTY,        // brltty runs, and its udev rules take this adapter
  PORTS_MODEMMANAGER,  // ModemManager runs, and no udev rule keeps it off the device
  PORTS_LATENCY,       // an FTDI latency timer above 1 ms that this user may not change
  PORTS_FINDING_COUNT
};

struct PortsProblem {
  PortsFinding finding;
  int blocks;                      // 1: the device cannot be used as it is; 0: a warning
  char text[PORTS_TEXT_SIZE * 2];  // what is wrong
  char fix[PORTS_TEXT_SIZE * 2];   // the command or step that mends it
};

// What runs on the machine, as far as the diagnosis needs it: read once
// from `root`/proc.
struct PortsSystem {
  char root[PORTS_TEXT_SIZE];
  int brltty_pid;                      // 0 when not running
  int modemmanager_pid;                // 0 when not running
  char brltty_rules[PORTS_TEXT_SIZE];  // the udev rule file of brltty, "" when none
};

// Reads `root`/proc for brltty and ModemManager and finds brltty's rule file.
void ports_system_read(const char* root, PortsSystem* system);

// Every problem of `port` for `user`, in the order of PortsFinding, up to
// `max`. Returns how many.
int ports_diagnose(const PortsSystem& system, const PortsUser& user, const PortInfo& port,
                   PortsProblem* out, int max);

// A USB serial adapter that has no serial device: the kernel's driver did
// not take it, or a program took its interface (usbfs).
struct PortsOrphan {
  char position[64];  // "1-1.3:1.0"
  char usb_id[16];
  char product[PORTS_TEXT_SIZE];
  char driver[64];  // the interface's driver, "" when none ("usbfs": a program took it)
  char text[PORTS_TEXT_SIZE * 2];
  char fix[PORTS_TEXT_SIZE * 2];
};

// The interfaces of USB serial adapters (by their chips' vendors) under
// `root`/sys/bus/usb/devices without a serial device, with what took them
// and what to do. Returns how many (up to `max`).
int ports_orphans(const PortsSystem& system, PortsOrphan* out, int max);

// A process that holds a device node that is gone: an adapter unplugged
// under a running program. While it is held, the adapter comes back under
// another name.
struct PortsStale {
  PortHolder holder;
  char device[PORTS_TEXT_SIZE];  // the name it had
  char text[PORTS_TEXT_SIZE * 2];
  char fix[PORTS_TEXT_SIZE * 2];
};

// Every stale device held in `root`/proc, with the name its adapter has now
// when one device of its kind is there (`ports`, `count`). Returns how many.
int ports_stale(const PortsSystem& system, const PortInfo* ports, int count, PortsStale* out,
                int max);

// The whole diagnosis for a person: each device with its names, USB
// identity, who may open it and its problems with their fixes, then the
// adapters without a device and the stale names. Returns 0 when every
// device can be used (and there is one), 1 when not.
int ports_check_print(FILE* out, const PortsSystem& system, const PortsUser& user);

// The diagnosis of the `count` devices named in `paths` (stable names
// followed) alone; a name that leads to no device says so, with the name
// its adapter has now when the diagnosis can tell. Returns 0 when every one
// can be used, 1 when not.
int ports_check_print_devices(FILE* out, const PortsSystem& system, const PortsUser& user,
                              const char* const* paths, int count);

// The reason and hint for a device that would not open with `error` (a
// SerialError), as the second line of the failure: "busy: minicom (PID
// 4242)", "join group dialout", "no such device; the adapter is
// /dev/ttyUSB1 now". Written into `out` ("" when the diagnosis adds nothing
// to serial_error_text). Safe to call from several threads.
void ports_open_hint(const char* root, const char* path, int error, char* out, size_t size);

// The device of the USB position `position` ("1-1.2:1.0", or "1-1.2" when
// the adapter has one serial device) under `root`: 1 with its node in
// `device`, 0 when none or more than one sits there.
int ports_position_device(const char* root, const char* position, char* device, size_t size);

// The device a cable's name leads to: a USB position (ports_is_position)
// becomes the device that sits there under `root` (1); any other name, or a
// position where no single device sits, is copied as it is (0).
int ports_resolve(const char* root, const char* name, char* out, size_t size);

// 1 when `text` has the form of a USB position (bus-port[.port...] with an
// optional :config.interface).
int ports_is_position(const char* text);

// The udev rule file for the adapters of `usb_id` ("1a86:7523"), or for the
// device `port` when usb_id is null (a built-in port by its kernel name):
// ModemManager kept off, group `group` may read and write, a stable
// symbolic link /dev/zantq-POSITION by the USB socket, the FTDI latency
// timer at 1 ms, with the commands to install and load it as comments.
// 0 (nothing written) for a usb_id that is not VVVV:PPPP.
int ports_rule_print(FILE* out, const char* usb_id, const PortInfo* port, const char* group);
