// The serial device list and its diagnosis over a small sysfs, /dev, /proc
// and udev tree of the test's own: a USB adapter with stable names, a
// built-in UART, one without a chip and a virtual terminal; each case adds
// the processes, files and rules that make its fault.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "platform/serial.h"
#include "tests/support/files.h"

namespace {

// Builds a small fake root below a temporary folder and checks what the port functions make of it.
// The fixture's helpers write folders, files, symlinks and process entries. SetUp lays out the
// devices shared by the tests, and a test then adds its own fault and passes tmp.path() as the
// root in place of "/". Tests that loop over cases clear the folder and call SetUp again, so that
// no case sees the files of the one before.
class PortsTest : public ::testing::Test {
 protected:
  // Must stay declared before sys and dev: members are initialised in declaration order, and both
  // paths are built from this one.
  tq_test::TempDir tmp{"ports_test."};
  std::string sys = tmp / "sys";
  std::string dev = tmp / "dev";

  void dir(const std::string& path) {
    // The "ok" is echoed only when mkdir succeeds, so the output carries the exit status. With -p
    // an existing folder is no error. A failed ASSERT here leaves only this helper; the test that
    // called it goes on.
    ASSERT_EQ(tq_test::shell("mkdir -p " + tq_test::shell_quote(path) + " && echo ok"), "ok\n");
  }
  void file(const std::string& path, const std::string& text) {
    ASSERT_TRUE(tq_test::write_file(path, text));
  }
  void link(const std::string& target, const std::string& path) {
    // symlink() does not look at its target, so a link may lead to a name that does not exist,
    // which the vanished device test needs. It does fail when the link itself already exists, so
    // SetUp can only run again on a cleared tree.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
  }
  // A process with its command name and the files its descriptors lead to.
  void process(int pid, const std::string& name, const std::vector<std::string>& open) {
    const std::string at = tmp / ("proc/" + std::to_string(pid));
    dir(at + "/fd");
    file(at + "/comm", name + "\n");
    // Descriptors are numbered from 3, above the three standard streams: two open files become
    // fd/3 and fd/4. With an empty list the process still has its name and an empty fd folder,
    // which is enough for the daemons that are recognised by running at all.
    for (size_t fd = 0; fd < open.size(); fd++)
      link(open[fd], at + "/fd/" + std::to_string(fd + 3));
  }
  // A user who is no one on this machine, in the groups given.
  static PortsUser user_in(std::vector<gid_t> session, std::vector<gid_t> listed = {}) {
    // The braces zero the counts, which the loops below use as the next free index. The groups in
    // `session` are those the login already has; those in `listed` are only on record for the
    // user, which is how a membership added after login is played.
    PortsUser user{};
    user.uid = 54321;
    snprintf(user.name, sizeof user.name, "tech");
    for (gid_t gid : session) user.session[user.session_count++] = gid;
    for (gid_t gid : listed) user.listed[user.listed_count++] = gid;
    return user;
  }
  // The problems of ttyUSB0 for `user`, each as "text | fix".
  std::vector<std::string> problems_of(const PortsUser& user) {
    // The snapshot of the system and the list of ports are read separately but from the same root,
    // so the tree must be complete before this is called.
    PortsSystem system;
    ports_system_read(tmp.path().c_str(), &system);
    PortInfo ports[8];
    const int count = ports_scan_for(tmp.path().c_str(), user, ports, 8);
    std::vector<std::string> found;
    for (int i = 0; i < count; i++) {
      // ttyS0 is in the list too, with whatever owner and mode the test run gave it; its problems
      // would mix with the expected ones.
      if (std::string(ports[i].name) != "ttyUSB0") continue;
      PortsProblem problems[PORTS_PROBLEMS_MAX];
      const int n = ports_diagnose(system, user, ports[i], problems, PORTS_PROBLEMS_MAX);
      for (int p = 0; p < n; p++)
        found.push_back(std::string(problems[p].blocks ? "problem: " : "warning: ") +
                        problems[p].text + " | " + problems[p].fix);
    }
    return found;
  }

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    // A CH340 adapter: the USB device, its interface, the usb-serial port.
    const std::string usb = sys + "/devices/usb1/1-1";
    // Sysfs spreads one adapter over several levels. The class entry links to the port folder, the
    // driver link sits in that folder, the interface 1-1:1.0 is one level up, and the vendor and
    // product files are two levels up in 1-1. The scan has to climb from the port to collect them
    // all.
    dir(sys + "/class/tty/ttyUSB0");
    // Major and minor number of the device. The same pair names its udev record, c188:0, in the
    // ModemManager case.
    file(sys + "/class/tty/ttyUSB0/dev", "188:0\n");
    dir(usb + "/1-1:1.0/ttyUSB0");
    file(usb + "/idVendor", "1a86\n");
    file(usb + "/idProduct", "7523\n");
    file(usb + "/manufacturer", "QinHeng\n");
    file(usb + "/product", "USB Serial\n");
    // The driver's name is the last part of the link's target, so this folder's name is what the
    // tests expect as the driver.
    dir(sys + "/bus/usb-serial/drivers/ch341-uart");
    link(sys + "/bus/usb-serial/drivers/ch341-uart", usb + "/1-1:1.0/ttyUSB0/driver");
    dir(sys + "/class/tty/ttyUSB0");
    link(usb + "/1-1:1.0/ttyUSB0", sys + "/class/tty/ttyUSB0/device");
    // A built-in UART with a chip, and one the kernel found none behind.
    dir(sys + "/devices/pnp0/00:05");
    dir(sys + "/bus/pnp/drivers/serial");
    link(sys + "/bus/pnp/drivers/serial", sys + "/devices/pnp0/00:05/driver");
    dir(sys + "/class/tty/ttyS0");
    link(sys + "/devices/pnp0/00:05", sys + "/class/tty/ttyS0/device");
    file(sys + "/class/tty/ttyS0/type", "4\n");
    dir(sys + "/devices/platform/serial8250");
    dir(sys + "/class/tty/ttyS3");
    link(sys + "/devices/platform/serial8250", sys + "/class/tty/ttyS3/device");
    // ttyS3 has a device link and a node in /dev just as ttyS0 has, but type 0 and no driver link.
    // It must stay out of the list, which is why the tests count two devices and not three.
    file(sys + "/class/tty/ttyS3/type", "0\n");
    // A virtual terminal has no device behind it.
    dir(sys + "/class/tty/tty1");

    dir(dev + "/serial/by-id");
    // The nodes are plain empty files, as making real device nodes needs root. Owner and mode work
    // on them as on a device, but a device number can only come from the sysfs file.
    file(dev + "/ttyUSB0", "");
    file(dev + "/ttyS0", "");
    file(dev + "/ttyS3", "");
    // The target is relative to the link's own folder, as udev writes it: two levels up from
    // serial/by-id is dev.
    link("../../ttyUSB0", dev + "/serial/by-id/usb-QinHeng_USB_Serial-if00-port0");
    dir(dev + "/serial/by-path");
    link("../../ttyUSB0", dev + "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
  }
};

TEST_F(PortsTest, ListsTheDevicesWithHardwareBehindThem) {
  PortInfo ports[8];
  // The indices below rely on ttyS0 coming before ttyUSB0, whatever order the folder is read in.
  ASSERT_EQ(ports_scan(tmp.path().c_str(), ports, 8), 2);

  EXPECT_EQ(std::string(ports[0].device), dev + "/ttyS0");
  EXPECT_STREQ(ports[0].driver, "serial");
  EXPECT_STREQ(ports[0].usb_id, "");
  EXPECT_STREQ(ports[0].by_id, "");

  EXPECT_EQ(std::string(ports[1].device), dev + "/ttyUSB0");
  EXPECT_STREQ(ports[1].driver, "ch341-uart");
  EXPECT_STREQ(ports[1].usb_id, "1a86:7523");
  // Joined from two sysfs files, "QinHeng" and "USB Serial", with a space between.
  EXPECT_STREQ(ports[1].product, "QinHeng USB Serial");
  EXPECT_EQ(std::string(ports[1].by_id), dev + "/serial/by-id/usb-QinHeng_USB_Serial-if00-port0");
  EXPECT_EQ(std::string(ports[1].by_path),
            dev + "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
  EXPECT_STREQ(ports[1].position, "1-1:1.0");
  EXPECT_STREQ(ports[1].number, "188:0");
  // SetUp writes no latency_timer file. The latency case further down adds one beside the same
  // ch341-uart driver link and gets its warning, so it is the file that counts and not the
  // driver's name.
  EXPECT_EQ(ports[1].latency_ms, PORTS_LATENCY_NONE);
  // ports_scan is given no user, unlike ports_scan_for, and the node was just created by whoever
  // runs the test.
  EXPECT_EQ(ports[1].may_open, 1);

  // The list for a person names all of it and how to use it.
  char* text = nullptr;
  size_t size = 0;
  // open_memstream sets text and size reliably only once the stream is flushed or closed, so
  // fclose comes before they are read. The buffer then belongs to the caller, who copies it and
  // frees it.
  FILE* out = open_memstream(&text, &size);
  ASSERT_EQ(ports_print_from(out, tmp.path().c_str()), 2);
  fclose(out);
  const std::string listing(text, size);
  free(text);
  EXPECT_NE(
      listing.find(
          dev +
          "/ttyUSB0  ch341-uart  USB 1a86:7523  QinHeng USB Serial\n    you may open it\n    " +
          dev + "/serial/by-id/usb-QinHeng_USB_Serial-if00-port0\n"),
      std::string::npos)
      << listing;
  EXPECT_NE(listing.find("-p DEVICE"), std::string::npos) << listing;
}

TEST_F(PortsTest, NothingFoundSaysWhereToLook) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  // This folder was never made: a root without any sysfs must give a count of 0 and a message, not
  // a failure.
  EXPECT_EQ(ports_print_from(out, (tmp / "empty").c_str()), 0);
  fclose(out);
  // rfind with position 0 can match only at the start, so this tests how the text begins and
  // leaves the rest of the message free.
  EXPECT_EQ(std::string(text, size).rfind("no serial devices found", 0), 0u);
  free(text);
}

// Joining a group helps only when the group may read and write the device.
TEST_F(PortsTest, GroupHintOnlyForAGroupThatMayReadAndWrite) {
  const std::string path = dev + "/ttyUSB0";
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The group is whichever one the new file got, so the test needs no special group or rights,
  // only that this group has a name on the machine.
  const struct group* owner = getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  struct Case {
    mode_t mode;
    bool named;
  };
  // The group's digit decides: 6 is read and write, 2 only write, 4 only read, 0 neither. Only the
  // first may be answered with a group name.
  for (const Case& c :
       {Case{0660, true}, Case{0620, false}, Case{0640, false}, Case{0600, false}}) {
    // The trace shows the mode in decimal: 0660 appears as 432 and 0600 as 384.
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    char group[64];
    EXPECT_EQ(serial_group_hint(path.c_str(), group, sizeof group), c.named ? 1 : 0);
    // The buffer is not initialised here, so the function must write an empty string even when it
    // returns 0.
    EXPECT_EQ(std::string(group), c.named ? owner->gr_name : "");
  }
}

constexpr gid_t DIALOUT = 20;  // Debian's fixed group number

TEST_F(PortsTest, EachProblemOfADeviceWithItsFix) {
  const std::string tty = dev + "/ttyUSB0";
  // Shared by the three cases that a udev rule of our own cures: no group with access,
  // ModemManager and the latency timer.
  const std::string rule_fix =
      "radports --udev-rule 1a86:7523 | sudo tee /etc/udev/rules.d/99-zantq.rules && sudo "
      "udevadm control --reload, then replug the cable";
  // `make` runs after the tree is rebuilt and the node has its owner and mode, so it can override
  // either. The lambdas refer to the fixture and to `tty` by reference, which holds because the
  // cases live and die inside this test.
  struct Case {
    const char* name;
    std::function<void()> make;
    PortsUser user;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"nothing wrong", [] {}, user_in({DIALOUT}), {}},
      {"held by two programs",
       [&] {
         // Made in the order 4242, 77 but expected in ascending order of PID. The two descriptors
         // of minicom count as one holder, the other file of screen is ignored, and the fix names
         // only the first holder.
         process(4242, "minicom", {tty, tty});
         process(77, "screen", {dev + "/null", tty});
       },
       user_in({DIALOUT}),
       {"problem: in use by screen (PID 77), minicom (PID 4242) | close screen (or: kill 77)"}},
      {"not in the group",
       [] {},
       user_in({}),
       {"problem: you may not open it: group dialout may, and you are not in it | sudo usermod "
        "-aG dialout tech, then log in again"}},
      {"in the group since this login",
       [] {},
       user_in({}, {DIALOUT}),
       {"problem: you may not open it yet: you were added to group dialout after this login "
        "began | log in again (or: newgrp dialout)"}},
      {"no group may",
       [&] { ASSERT_EQ(chmod(tty.c_str(), 0600), 0); },
       user_in({DIALOUT}),
       {"problem: you may not open it, and no group may (group dialout, mode 0600) | " + rule_fix}},
      {"brltty with a rule for this adapter",
       [&] {
         process(612, "brltty", {});
         dir(tmp / "usr/lib/udev/rules.d");
         // The message quotes the path where the rule was found, with the test root in front,
         // while the fix names the real /etc path that the person has to type.
         file(tmp / "usr/lib/udev/rules.d/85-brltty.rules",
              "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\"\n");
       },
       user_in({DIALOUT}),
       {"problem: brltty (PID 612) runs, and its udev rules (" + tmp.path() +
        "/usr/lib/udev/rules.d/85-brltty.rules) take USB 1a86:7523 for a Braille display: the "
        "device vanishes | without a Braille display: sudo apt-get remove brltty; with one: "
        "sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules && sudo udevadm control "
        "--reload"}},
      {"brltty whose rule the administrator turned off",
       [&] {
         process(612, "brltty", {});
         dir(tmp / "usr/lib/udev/rules.d");
         dir(tmp / "etc/udev/rules.d");
         file(tmp / "usr/lib/udev/rules.d/85-brltty.rules",
              "ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", GOTO=\"run\"\n");
         // A file in /etc/udev/rules.d replaces one of the same name in /usr/lib, and a link to
         // /dev/null makes it empty. With its rule gone, a running brltty is no problem for the
         // port.
         link("/dev/null", tmp / "etc/udev/rules.d/85-brltty.rules");
       },
       user_in({DIALOUT}),
       {}},
      {"ModemManager without a rule",
       [&] { process(812, "ModemManager", {}); },
       user_in({DIALOUT}),
       {"warning: ModemManager (PID 812) runs, and no udev rule keeps it off this device: it "
        "opens new ports for a while and sends them AT commands | " +
        rule_fix}},
      {"ModemManager kept off by udev",
       [&] {
         process(812, "ModemManager", {});
         dir(tmp / "run/udev/data");
         // udev files its record of a character device under "c" and the device number, here the
         // 188:0 from SetUp. The lines that start with E: hold properties, and this one tells
         // ModemManager to leave the device alone.
         file(tmp / "run/udev/data/c188:0", "E:ID_SERIAL=x\nE:ID_MM_DEVICE_IGNORE=1\n");
       },
       user_in({DIALOUT}),
       {}},
      {"FTDI latency timer this user may not change",
       [&] { file(sys + "/devices/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer", "16\n"); },
       user_in({DIALOUT}),
       {"warning: FTDI latency timer 16 ms, and you may not change it: each short reply of the "
        "radio comes up to 16 ms late | " +
        rule_fix}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // gtest has already run SetUp once, so even the first case must clear before running it again.
    // The paths in sys, dev and tty are not computed anew, so clearing has to keep the folder's
    // own path.
    tmp.clear();
    SetUp();
    // Giving a file to uid 0 needs root rights, so the test must run with them. The made-up user,
    // uid 54321, is then not the owner, and access hangs on the group alone.
    ASSERT_EQ(chown(tty.c_str(), 0, DIALOUT), 0);
    ASSERT_EQ(chmod(tty.c_str(), 0660), 0);
    c.make();
    EXPECT_EQ(problems_of(c.user), c.expected);
  }
}

TEST_F(PortsTest, AdaptersWithoutADeviceSayWhatTookThem) {
  struct Case {
    const char* name;
    const char* usb_id;
    const char* driver;  // of the interface, "" none
    bool brltty;
    // Empty when the adapter must not be reported at all.
    std::string text;
  };
  const Case cases[] = {
      {"a PL2303 the driver refused", "067b:23a3", "", false,
       "no serial device: the pl2303 driver did not take this chip (a counterfeit PL2303, or a "
       "variant this kernel does not know)"},
      {"taken by brltty", "1a86:7523", "usbfs", true,
       "no serial device: brltty (PID 612) took it for a Braille display"},
      {"no driver loaded", "10c4:ea60", "", false,
       "no serial device: no driver took this CP210x adapter"},
      {"a chip's interface with a driver of its own", "10c4:ea60", "usbhid", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tmp.clear();
    SetUp();
    const std::string usb = sys + "/devices/usb1/1-3";
    dir(usb + "/1-3:1.0");
    // The id is split at its colon: "067b:23a3" gives "067b" from the first four characters and
    // "23a3" from the sixth on.
    file(usb + "/idVendor", std::string(c.usb_id, 4) + "\n");
    file(usb + "/idProduct", std::string(c.usb_id + 5) + "\n");
    // Class ff means vendor-specific, the class that USB serial chips of this kind give their
    // interface.
    file(usb + "/1-3:1.0/bInterfaceClass", "ff\n");
    // No link means that no driver took the interface. usbfs stands there when a program claimed
    // it from user space, so the adapter is still without a serial device. With usbhid a kernel
    // driver has it, and nothing is reported.
    if (c.driver[0] != '\0') {
      dir(sys + "/bus/usb/drivers/" + c.driver);
      link(sys + "/bus/usb/drivers/" + c.driver, usb + "/1-3:1.0/driver");
    }
    dir(sys + "/bus/usb/devices");
    // The bus folder is a flat list in which a device and its interfaces stand side by side as
    // links, though the real folders are nested.
    link(usb, sys + "/bus/usb/devices/1-3");
    link(usb + "/1-3:1.0", sys + "/bus/usb/devices/1-3:1.0");
    // The adapter with a device is no orphan.
    link(sys + "/devices/usb1/1-1", sys + "/bus/usb/devices/1-1");
    link(sys + "/devices/usb1/1-1/1-1:1.0", sys + "/bus/usb/devices/1-1:1.0");
    file(sys + "/devices/usb1/1-1/1-1:1.0/bInterfaceClass", "ff\n");
    if (c.brltty) process(612, "brltty", {});
    PortsSystem system;
    ports_system_read(tmp.path().c_str(), &system);
    PortsOrphan orphans[4];
    const int count = ports_orphans(system, orphans, 4);
    // The list has room for four, so a count of one also shows that the working adapter 1-1 was
    // not reported.
    ASSERT_EQ(count, c.text.empty() ? 0 : 1);
    if (count == 0) continue;
    EXPECT_STREQ(orphans[0].position, "1-3:1.0");
    EXPECT_STREQ(orphans[0].usb_id, c.usb_id);
    EXPECT_EQ(orphans[0].text, c.text);
  }
}

TEST_F(PortsTest, AVanishedDeviceHeldOpenNamesItsNewName) {
  // The kernel adds " (deleted)" to a descriptor's link when the file behind it is gone. No
  // ttyUSB1 exists in this tree.
  process(4242, "radwrite", {dev + "/ttyUSB1 (deleted)"});
  PortsSystem system;
  ports_system_read(tmp.path().c_str(), &system);
  PortInfo ports[8];
  const int count = ports_scan(tmp.path().c_str(), ports, 8);
  PortsStale stale[2];
  // The list of present ports is passed in because the new name comes from it: ttyUSB0 is the USB
  // adapter that is there now.
  ASSERT_EQ(ports_stale(system, ports, count, stale, 2), 1);
  EXPECT_EQ(std::string(stale[0].text), "radwrite (PID 4242) still holds " + dev +
                                            "/ttyUSB1, whose adapter is gone: it came back as " +
                                            dev + "/ttyUSB0");
}

// A failed open's second line comes from the same diagnosis.
TEST_F(PortsTest, OpenFailureHints) {
  process(4242, "minicom", {dev + "/ttyUSB0"});
  struct Case {
    std::string path;
    SerialError error;
    std::string hint;
  };
  // The first path is a by-id link while minicom's descriptor leads to the node itself, so the two
  // match only once the link is followed. A missing ttyUSB number is answered with the adapter's
  // present name; a missing by-id name belongs to one particular adapter, so no other is offered.
  const Case cases[] = {
      {dev + "/serial/by-id/usb-QinHeng_USB_Serial-if00-port0", SERIAL_IN_USE,
       "port in use by minicom (PID 4242)"},
      {dev + "/ttyUSB1", SERIAL_NO_DEVICE,
       "no such device; the adapter is " + dev + "/ttyUSB0 now"},
      {dev + "/serial/by-id/usb-gone-port0", SERIAL_NO_DEVICE, ""},
      {dev + "/ttyS0", SERIAL_IN_USE, ""},  // the holder is not to be seen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    char hint[PORTS_TEXT_SIZE];
    // The buffer starts uninitialised, so a case without a hint must still leave an empty string
    // in it.
    ports_open_hint(tmp.path().c_str(), c.path.c_str(), c.error, hint, sizeof hint);
    EXPECT_EQ(std::string(hint), c.hint);
  }
}

TEST_F(PortsTest, CheckSaysWhetherEveryDeviceCanBeUsed) {
  auto check = [&](const PortsUser& user, std::string* listing) {
    PortsSystem system;
    ports_system_read(tmp.path().c_str(), &system);
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    // The status reads like an exit code: 0 when every listed device can be used, 1 when one
    // cannot or when there is none.
    const int status = ports_check_print(out, system, user);
    fclose(out);
    *listing = std::string(text, size);
    free(text);
    return status;
  };
  // The verdict covers all devices, so ttyS0 must be open to the group as well; otherwise it alone
  // could turn the status to 1.
  for (const char* node : {"/ttyUSB0", "/ttyS0"}) {
    ASSERT_EQ(chown((dev + node).c_str(), 0, DIALOUT), 0);
    ASSERT_EQ(chmod((dev + node).c_str(), 0660), 0);
  }
  std::string listing;
  EXPECT_EQ(check(user_in({DIALOUT}), &listing), 0) << listing;
  EXPECT_NE(listing.find(dev +
                         "/ttyUSB0  ch341-uart  USB 1a86:7523  QinHeng USB Serial\n"
                         "    by-id:    " +
                         dev +
                         "/serial/by-id/usb-QinHeng_USB_Serial-if00-port0\n"
                         "    by-path:  " +
                         dev +
                         "/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0\n"
                         "    position: 1-1:1.0\n"
                         "    access:   owner root, group dialout, mode 0660: you may open it\n"
                         "    ready to use\n"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("2 of 2 serial devices can be used."), std::string::npos) << listing;

  // Added to the tree as it stands, so the holder is the only difference from the check that
  // passed.
  process(4242, "minicom", {dev + "/ttyUSB0"});
  EXPECT_EQ(check(user_in({DIALOUT}), &listing), 1) << listing;
  EXPECT_NE(listing.find("    problem:  in use by minicom (PID 4242)\n"
                         "    fix:      close minicom (or: kill 4242)\n"
                         "    cannot be used until that is fixed\n"),
            std::string::npos)
      << listing;

  // SetUp is not called again here: the root stays empty, and finding no device counts as a failed
  // check.
  tmp.clear();
  EXPECT_EQ(check(user_in({DIALOUT}), &listing), 1);
  EXPECT_EQ(listing.rfind("no serial devices found", 0), 0u) << listing;
}

TEST_F(PortsTest, PositionsNameTheSocket) {
  // The form is bus, dash, port, with further ports after dots for hubs, and optionally a colon
  // with configuration.interface. 3-2.4.1 is bus 3, port 2, then port 4 and port 1 of the hubs
  // behind it.
  for (const char* yes : {"1-1", "1-1:1.0", "3-2.4.1", "1-10.2:1.3"})
    EXPECT_TRUE(ports_is_position(yes)) << yes;
  // Each is cut short, begins wrongly or has something left over: "1-1:1" lacks the interface, and
  // "1-1:1.0x" shows that the whole text must match, not just its start.
  for (const char* no : {"", "ttyUSB0", "1-", "-1", "1-1:1", "1-1.", "1-1:1.0x", "/dev/x"})
    EXPECT_FALSE(ports_is_position(no)) << no;
  char device[PORTS_TEXT_SIZE];
  // A position without an interface finds the port below any interface of that device, here
  // 1-1:1.0. The two refusals below are another socket, and another interface of the right device.
  ASSERT_TRUE(ports_position_device(tmp.path().c_str(), "1-1", device, sizeof device));
  EXPECT_EQ(std::string(device), dev + "/ttyUSB0");
  ASSERT_TRUE(ports_position_device(tmp.path().c_str(), "1-1:1.0", device, sizeof device));
  EXPECT_FALSE(ports_position_device(tmp.path().c_str(), "1-2", device, sizeof device));
  EXPECT_FALSE(ports_position_device(tmp.path().c_str(), "1-1:1.1", device, sizeof device));
}

// The syntax of a udev rule file as udev reads it: comment lines, and lines
// of comma-separated KEY[{attribute}]OPERATOR"value" where a key that
// matches takes == or != and one that assigns =, += or :=. "" when it
// holds, else the first fault.
std::string udev_rule_fault(const std::string& text) {
  // ENV and ATTR are in both sets, as they can be tested or set; for them the operator decides
  // which is meant.
  static const std::set<std::string> match = {"ACTION",  "SUBSYSTEM", "SUBSYSTEMS", "KERNEL",
                                              "KERNELS", "DRIVER",    "DRIVERS",    "ATTR",
                                              "ATTRS",   "ENV"};
  static const std::set<std::string> assign = {"ENV", "GROUP", "MODE", "SYMLINK", "ATTR", "OWNER"};
  static const std::set<std::string> with_attribute = {"ATTR", "ATTRS", "ENV"};
  int number = 0;
  for (const std::string& line : tq_test::lines_of(text)) {
    // Counted before comments and blank lines are skipped, so a fault names the line's real place
    // in the file, from 1.
    number++;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    size_t at = 0;
    int matches = 0, assigns = 0;
    // Takes the longest run of characters that `is` accepts, moves `at` behind it and returns it,
    // empty if there is none. The cast keeps isalnum within its defined range for bytes above 127.
    auto run = [&](auto is) {
      const size_t start = at;
      while (at < line.size() && is(static_cast<unsigned char>(line[at]))) at++;
      return line.substr(start, at - start);
    };
    while (at < line.size()) {
      const std::string key = run([](int c) { return c >= 'A' && c <= 'Z'; });
      if (key.empty()) return where + "no key at " + line.substr(at);
      bool attribute = false;
      if (at < line.size() && line[at] == '{') {
        at++;
        attribute = !run([](int c) { return isalnum(c) || c == '_'; }).empty();
        // The bound is tested before the character is read, and reading it also steps over the
        // brace. For ATTRS{idVendor}== the position is then on the operator. Empty braces are a
        // fault too.
        if (at >= line.size() || line[at++] != '}' || !attribute)
          return where + "attribute of " + key;
      }
      std::string op;
      // The single "=" must come last: it is also the start of "==", which would otherwise be cut
      // in half and its second half taken for a missing quote.
      for (const char* candidate : {"==", "!=", "+=", "-=", ":=", "="})
        if (op.empty() && line.compare(at, strlen(candidate), candidate) == 0) op = candidate;
      if (op.empty()) return where + "no operator after " + key;
      at += op.size();
      if (at >= line.size() || line[at] != '"') return where + "no value of " + key;
      // The value ends at the next quote, with no escapes. In KERNEL=="x, MODE="0660" it therefore
      // closes after MODE=, and the fault shows up at the separator check.
      const size_t close = line.find('"', at + 1);
      if (close == std::string::npos) return where + "value of " + key + " not closed";
      at = close + 1;
      const bool is_match = op == "==" || op == "!=";
      if (!(is_match ? match : assign).count(key)) return where + "key " + key + " with " + op;
      // Works in both directions: ATTRS without braces is a fault, and so is KERNEL with them.
      if (with_attribute.count(key) != (attribute ? 1u : 0u)) return where + "attribute of " + key;
      (is_match ? matches : assigns)++;
      if (at == line.size()) break;
      if (line.compare(at, 2, ", ") != 0) return where + "no \", \" after " + key;
      at += 2;
    }
    // A line without a match would apply to every device, and one without an assignment would do
    // nothing.
    if (matches == 0 || assigns == 0) return where + "a rule matches and assigns";
  }
  return "";
}

TEST(PortsRule, TheRuleFileReadsAsUdevReadsIt) {
  // Makes the rule file either for a USB id or for a port without one; the unused argument is
  // null. A return of 0 becomes "refused", so tests can compare it like any text.
  auto rule = [](const char* usb_id, const PortInfo* port) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    const int made = ports_rule_print(out, usb_id, port, nullptr);
    fclose(out);
    std::string result = made ? std::string(text, size) : "refused";
    free(text);
    return result;
  };
  PortInfo builtin{};
  snprintf(builtin.name, sizeof builtin.name, "ttyS0");
  snprintf(builtin.device, sizeof builtin.device, "/dev/ttyS0");
  // Not every udevadm has the verify command. Without it the check by the parser above stands
  // alone.
  const bool have_verify =
      tq_test::shell("udevadm verify --help >/dev/null 2>&1 && echo yes") == "yes\n";
  tq_test::TempDir tmp{"ports_rule."};
  for (const std::string& text :
       {rule("1A86:7523", nullptr), rule("0403:6001", nullptr), rule(nullptr, &builtin)}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(udev_rule_fault(text), "");
    if (have_verify) {
      ASSERT_TRUE(tq_test::write_file(tmp / "99-zantq.rules", text));
      // The slash binds tighter than the plus, so the file's path is joined first and then added
      // to the command.
      EXPECT_EQ(tq_test::shell("udevadm verify " + tmp / "99-zantq.rules" +
                               " >/dev/null 2>&1 && echo ok"),
                "ok\n");
    }
    // The text has already passed the parser, which takes only rules and lines that begin with #,
    // so this instruction must stand in a comment line.
    EXPECT_NE(text.find("sudo udevadm control --reload\n"), std::string::npos);
  }
  const std::string ch340 = rule("1A86:7523", nullptr);
  // The id was given as 1A86 but must come out in lower case: sysfs writes it so, and udev
  // compares the text exactly.
  EXPECT_NE(ch340.find("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"7523\", "
                       "ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", MODE=\"0660\""),
            std::string::npos);
  // udev replaces %b with the kernel name of the parent device that the ATTRS matched, so an
  // adapter in socket 1-1 gets zantq-1-1 and two of the same kind do not share a link.
  EXPECT_NE(ch340.find("SYMLINK+=\"zantq-%b\""), std::string::npos);
  // Only an FTDI adapter has a latency timer.
  EXPECT_EQ(ch340.find("latency_timer"), std::string::npos);
  // ATTR acts on the device of the event itself, the usb-serial port that holds latency_timer,
  // while ATTRS searches its parents, where the USB ids are.
  EXPECT_NE(rule("0403:6001", nullptr)
                .find("DRIVER==\"ftdi_sio\", ATTRS{idVendor}==\"0403\", "
                      "ATTRS{idProduct}==\"6001\", ATTR{latency_timer}=\"1\""),
            std::string::npos);
  // A built-in port has no USB ids to match, so its kernel name has to serve.
  EXPECT_NE(rule(nullptr, &builtin).find("KERNEL==\"ttyS0\""), std::string::npos);
  // In turn: no product, a digit too many, the wrong separator, letters that are not hexadecimal,
  // and a quote, which would end the value inside the rule.
  for (const char* bad : {"1a86", "1a86:75234", "1a86-7523", "zz86:7523", "1a86:\"523"})
    EXPECT_EQ(rule(bad, nullptr), "refused") << bad;
  // The parser itself finds the faults it is there for.
  for (const char* bad :
       {"GROUP=\"x\"\n", "KERNEL==\"x\" GROUP=\"y\"\n", "KERNEL==\"x\", ATTRS=\"y\"\n",
        "KERNEL==\"x, MODE=\"0660\"\n", "ENV==\"x\", MODE=\"0660\"\n"})
    EXPECT_NE(udev_rule_fault(bad), "") << bad;
}

}  // namespace
