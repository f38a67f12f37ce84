// radports: why a programming cable cannot be used, and the udev rule that
// makes it usable and gives identical cables names by their USB socket.
#include <getopt.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "platform/cli.h"
#include "platform/ports.h"

namespace {

const char USAGE[] =
    "usage: radports [DEVICE...]\n"
    "       radports --udev-rule VENDOR:PRODUCT [--group GROUP]\n"
    "       radports --for DEVICE [--group GROUP]\n"
    "Lists every serial device with its driver, USB identity, stable names and\n"
    "who may open it, and what keeps one from being used (another program holds\n"
    "it, a group you are not in, brltty, ModemManager, a chip no driver took, an\n"
    "adapter that came back under another name), each with the command that\n"
    "fixes it. With DEVICE, only those devices (as -p would name them).\n"
    "  -h, --help                 show this help\n"
    "      --version              show the version\n"
    "      --udev-rule VID:PID    print a udev rule file for the adapters of this\n"
    "                             USB vendor:product, and how to install it\n"
    "      --for DEVICE           the same for the adapter of DEVICE, or for a\n"
    "                             built-in port by its name\n"
    "      --group GROUP          the group the rule lets open them (default dialout)\n"
    "Exit status: 0 every device can be used, 1 not (or none found), 2 a wrong\n"
    "command line.\n";

// The long options without a letter get codes from CLI_OPTION upward, and the switch in main tells
// them apart by these. A new long option needs its code here, its row in LONG_OPTIONS and its case
// there.
enum {
  OPT_UDEV_RULE = CLI_OPTION,
  OPT_FOR,
  OPT_GROUP,
};

// The row of nulls and zeros marks the end for getopt; new rows go above it. "help" yields 'h', so
// -h and --help reach the same case.
const struct option LONG_OPTIONS[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, CLI_VERSION},
    {"udev-rule", required_argument, nullptr, OPT_UDEV_RULE},
    {"for", required_argument, nullptr, OPT_FOR},
    {"group", required_argument, nullptr, OPT_GROUP},
    {nullptr, 0, nullptr, 0},
};

// The rule for --for DEVICE: the device must be one of this machine's.
int rule_for(const char* path, const char* group) {
  static PortInfo ports[PORTS_MAX];
  const int count = ports_scan("", ports, PORTS_MAX);
  char real[PATH_MAX];
  // Resolving links first lets a stable name, such as a link under /dev/serial/by-id, match the
  // scanned device it leads to. A path that does not exist gives null and falls through to the
  // message below.
  if (realpath(path, real) != nullptr)
    for (int i = 0; i < count; i++)
      if (strcmp(ports[i].device, real) == 0)
        return ports_rule_print(stdout, nullptr, &ports[i], group) ? 0 : 1;
  fprintf(stderr, "radports: %s is not a serial device of this machine (radports lists them)\n",
          path);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* usb_id = nullptr;
  const char* device = nullptr;
  const char* group = nullptr;
  // A repeated option overwrites the earlier value, so the last one counts. How the options
  // combine is checked only after the loop, which makes their order on the command line
  // irrelevant.
  for (;;) {
    const char* value = nullptr;
    const int c = cli_next(argc, argv, "radports", "h", LONG_OPTIONS, &value);
    if (c == -1) break;
    switch (c) {
      case 'h': return cli_help(USAGE);
      case CLI_VERSION: return cli_version("radports");
      case OPT_UDEV_RULE: usb_id = value; break;
      case OPT_FOR: device = value; break;
      case OPT_GROUP: group = value; break;
      default: return cli_usage_error("radports", USAGE, nullptr);
    }
  }
  // Index in argv of the first DEVICE; with none given it is not below argc.
  const int first = cli_operands();
  if (usb_id != nullptr && device != nullptr)
    return cli_usage_error("radports", USAGE, "--udev-rule and --for: one or the other");
  if ((usb_id != nullptr || device != nullptr) && first < argc)
    return cli_usage_error("radports", USAGE, "a rule is for one adapter: no DEVICE beside it");
  if (group != nullptr && usb_id == nullptr && device == nullptr)
    return cli_usage_error("radports", USAGE, "--group goes with --udev-rule or --for");
  // Inside a udev rule a quote, backslash, comma or newline could end the quoted group or start
  // another key, so such names are refused. Without --group the pointer stays null and is passed
  // on as null.
  if (group != nullptr && (group[0] == '\0' || strpbrk(group, "\"\\,\n") != nullptr))
    return cli_usage_error("radports", USAGE, "--group needs a group name");
  if (usb_id != nullptr) {
    // A zero return is answered as a malformed VENDOR:PRODUCT, with the usage error's exit status.
    if (ports_rule_print(stdout, usb_id, nullptr, group)) return 0;
    return cli_usage_error("radports", USAGE, "--udev-rule takes VENDOR:PRODUCT, e.g. 1a86:7523");
  }
  if (device != nullptr) return rule_for(device, group);

  PortsSystem system;
  ports_system_read("", &system);
  PortsUser user;
  ports_user_self(&user);
  // Both calls judge the ports from the same two snapshots, and their result becomes the exit
  // status.
  if (first < argc)
    return ports_check_print_devices(stdout, system, user, argv + first, argc - first);
  return ports_check_print(stdout, system, user);
}
