#pragma once
// Finding the programming cable: the serial devices the system has, with
// their stable names, USB identity, driver and whether this user may open
// them. Read from sysfs and /dev only; no device is opened.
#include <cstddef>
#include <cstdio>

constexpr int PORTS_TEXT_SIZE = 256;
constexpr int PORTS_MAX = 64;

struct PortInfo {
  char device[PORTS_TEXT_SIZE];   // "/dev/ttyUSB0"
  char by_id[PORTS_TEXT_SIZE];    // "/dev/serial/by-id/usb-...", "" when none
  char usb_id[16];                // "1a86:7523", "" when not a USB device
  char product[PORTS_TEXT_SIZE];  // the USB maker and product texts, "" when none
  char driver[64];                // "ch341-uart", "" when unknown
  int may_open;                   // 1 when this user may read and write it
  char group[64];                 // group to join for access, "" when none would help
};

// The serial devices under `sys_root`/class/tty (those backed by hardware;
// a built-in UART that reports no chip is left out), with device nodes and
// stable names under `dev_root`, sorted by device name. Fills up to `max`
// entries and returns how many.
int ports_scan(const char* sys_root, const char* dev_root, PortInfo* out, int max);

// The list of ports_scan("/sys", "/dev") for a person, with how to use one
// (-p DEVICE); "no serial devices found" and where to look when there are
// none. Returns the number of devices.
int ports_print(FILE* out);

// ports_print over a scan of the given roots (for tests).
int ports_print_from(FILE* out, const char* sys_root, const char* dev_root);
