// The udev rule that makes a programming cable usable and easy to name.
#include <ctype.h>
#include <string.h>
#include <strings.h>

#include "platform/ports.h"

namespace {

// Stops at the first character that is no hex digit, the terminator included, so a shorter text is
// not read past its end.
bool hex4(const char* text) {
  for (int i = 0; i < 4; i++)
    if (!isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

void install_lines(FILE* out, const char* how) {
  fprintf(out,
          "# Install and load it (nothing is installed until you run these):\n"
          "#   radports %s | sudo tee /etc/udev/rules.d/99-zantq.rules\n"
          "#   sudo udevadm control --reload\n"
          "#   sudo udevadm trigger --action=add --subsystem-match=tty   (or replug the cable)\n",
          how);
}

}  // namespace

// An explicit `usb_id` wins over the port's own; with neither, the rule matches the port's kernel
// name. Returns 0 before anything is printed when the id is malformed or there is nothing to
// match.
int ports_rule_print(FILE* out, const char* usb_id, const PortInfo* port, const char* group) {
  if (group == nullptr || group[0] == '\0') group = "dialout";
  if (usb_id == nullptr && port != nullptr && port->usb_id[0] != '\0') usb_id = port->usb_id;
  if (usb_id == nullptr) {
    if (port == nullptr || port->name[0] == '\0') return 0;
    char how[PORTS_TEXT_SIZE + 8];
    snprintf(how, sizeof how, "--for %s", port->device);
    fprintf(out,
            "# The serial port %s for the ZAN TQ radio programs: ModemManager\n"
            "# leaves it alone, and group %s may read and write it.\n",
            port->name, group);
    // `how` repeats the choice made here, so the printed command produces this same rule again.
    install_lines(out, how);
    fprintf(out, "KERNEL==\"%s\", ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"%s\", MODE=\"0660\"\n",
            port->name, group);
    return 1;
  }
  // The length is tested first, which keeps the later indexes inside the text. "0403:6001" passes:
  // nine characters, the colon at 4, digits at 0 to 3 and 5 to 8.
  if (strlen(usb_id) != 9 || usb_id[4] != ':' || !hex4(usb_id) || !hex4(usb_id + 5)) return 0;
  char vendor[5], product[5];
  // udev compares these values as text and sysfs shows the ids in lower case, so "10C4:EA60" must
  // become "10c4" and "ea60" to match.
  for (int i = 0; i < 4; i++) {
    vendor[i] = static_cast<char>(tolower(static_cast<unsigned char>(usb_id[i])));
    product[i] = static_cast<char>(tolower(static_cast<unsigned char>(usb_id[5 + i])));
  }
  vendor[4] = product[4] = '\0';
  const bool ftdi = strcmp(vendor, "0403") == 0;
  char how[32];
  snprintf(how, sizeof how, "--udev-rule %s:%s", vendor, product);
  fprintf(out,
          "# Programming cables on USB %s:%s%s%s for the ZAN TQ radio programs:\n"
          "# ModemManager leaves them alone, group %s may read and write them, and\n"
          "# each is also /dev/zantq-POSITION by the USB socket it is in (radports\n"
          "# shows the position), so that two identical cables are two names%s\n",
          vendor, product, port != nullptr && port->product[0] != '\0' ? ", " : "",
          port != nullptr ? port->product : "", group,
          ftdi ? ";\n# the adapter hands over short replies at once (latency timer 1 ms)." : ".");
  install_lines(out, how);
  // Two lines are needed because the parent keys of one udev rule must all match the same parent:
  // the ids sit on the USB device, the position on its interface. The first line sets ZANTQ_CABLE
  // and must come before the second, which tests it. "%%b" prints as "%b", which udev replaces
  // with the matched parent's name, as in zantq-1-2:1.0.
  fprintf(out,
          "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"%s\", ATTRS{idProduct}==\"%s\", "
          "ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"%s\", MODE=\"0660\", ENV{ZANTQ_CABLE}=\"1\"\n"
          "SUBSYSTEM==\"tty\", ENV{ZANTQ_CABLE}==\"1\", SUBSYSTEMS==\"usb\", KERNELS==\"*:*\", "
          "SYMLINK+=\"zantq-%%b\"\n",
          vendor, product, group);
  // The timer belongs to the usb-serial device, not to the tty, so it needs a line with its own
  // match.
  if (ftdi)
    fprintf(out,
            "ACTION==\"add\", SUBSYSTEM==\"usb-serial\", DRIVER==\"ftdi_sio\", "
            "ATTRS{idVendor}==\"%s\", ATTRS{idProduct}==\"%s\", ATTR{latency_timer}=\"1\"\n",
            vendor, product);
  return 1;
}
