// The serial device list over a small sysfs and /dev of the test's own: a
// USB adapter with a stable name, a built-in UART, one without a chip and
// a virtual terminal.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/ports.h"
#include "platform/serial.h"
#include "tests/support/files.h"

namespace {

class PortsTest : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"ports_test."};
  std::string sys = tmp / "sys";
  std::string dev = tmp / "dev";

  void dir(const std::string& path) {
    ASSERT_EQ(tq_test::shell("mkdir -p " + tq_test::shell_quote(path) + " && echo ok"), "ok\n");
  }
  void file(const std::string& path, const std::string& text) {
    ASSERT_TRUE(tq_test::write_file(path, text));
  }
  void link(const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
  }

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    // A CH340 adapter: the USB device, its interface, the usb-serial port.
    const std::string usb = sys + "/devices/usb1/1-1";
    dir(usb + "/1-1:1.0/ttyUSB0");
    file(usb + "/idVendor", "1a86\n");
    file(usb + "/idProduct", "7523\n");
    file(usb + "/manufacturer", "QinHeng\n");
    file(usb + "/product", "USB Serial\n");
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
    file(sys + "/class/tty/ttyS3/type", "0\n");
    // A virtual terminal has no device behind it.
    dir(sys + "/class/tty/tty1");

    dir(dev + "/serial/by-id");
    file(dev + "/ttyUSB0", "");
    file(dev + "/ttyS0", "");
    file(dev + "/ttyS3", "");
    link("../../ttyUSB0", dev + "/serial/by-id/usb-QinHeng_USB_Serial-if00-port0");
  }
};

TEST_F(PortsTest, ListsTheDevicesWithHardwareBehindThem) {
  PortInfo ports[8];
  ASSERT_EQ(ports_scan(sys.c_str(), dev.c_str(), ports, 8), 2);

  EXPECT_EQ(std::string(ports[0].device), dev + "/ttyS0");
  EXPECT_STREQ(ports[0].driver, "serial");
  EXPECT_STREQ(ports[0].usb_id, "");
  EXPECT_STREQ(ports[0].by_id, "");

  EXPECT_EQ(std::string(ports[1].device), dev + "/ttyUSB0");
  EXPECT_STREQ(ports[1].driver, "ch341-uart");
  EXPECT_STREQ(ports[1].usb_id, "1a86:7523");
  EXPECT_STREQ(ports[1].product, "QinHeng USB Serial");
  EXPECT_EQ(std::string(ports[1].by_id), dev + "/serial/by-id/usb-QinHeng_USB_Serial-if00-port0");
  EXPECT_EQ(ports[1].may_open, 1);

  // The list for a person names all of it and how to use it.
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  ASSERT_EQ(ports_print_from(out, sys.c_str(), dev.c_str()), 2);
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
  EXPECT_EQ(ports_print_from(out, (tmp / "empty").c_str(), dev.c_str()), 0);
  fclose(out);
  EXPECT_EQ(std::string(text, size).rfind("no serial devices found", 0), 0u);
  free(text);
}

// Joining a group helps only when the group may read and write the device.
TEST_F(PortsTest, GroupHintOnlyForAGroupThatMayReadAndWrite) {
  const std::string path = dev + "/ttyUSB0";
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  const struct group* owner = getgrgid(info.st_gid);
  ASSERT_NE(owner, nullptr);
  struct Case {
    mode_t mode;
    bool named;
  };
  for (const Case& c :
       {Case{0660, true}, Case{0620, false}, Case{0640, false}, Case{0600, false}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    char group[64];
    EXPECT_EQ(serial_group_hint(path.c_str(), group, sizeof group), c.named ? 1 : 0);
    EXPECT_EQ(std::string(group), c.named ? owner->gr_name : "");
  }
}

}  // namespace
