// The bare pseudo-terminal of the link tests.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/link/fixture.h"

// Creates a pseudo-terminal, keeps only its master end open and hands out the slave's path; send
// and receive then loop over the master, since one write or read may move just part of the bytes.
bool RawPeer::open_pair() {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  char name[256];
  if (ptsname_r(master, name, sizeof name) != 0) return false;
  slave = name;
  // Raw from the start, so that nothing is echoed before comm_open.
  int fd = open(name, O_RDWR | O_NOCTTY);
  if (fd < 0) return false;
  termios settings{};
  tcgetattr(fd, &settings);
  cfmakeraw(&settings);
  tcsetattr(fd, TCSANOW, &settings);
  // The raw settings outlast this descriptor, as they stay with the terminal while the master is
  // open.
  close(fd);
  return true;
}

void RawPeer::close_pair() {
  if (master >= 0) close(master);
  master = -1;
}

void RawPeer::send(const std::string& bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string RawPeer::receive(size_t count, int timeout_ms) const {
  std::string out;
  while (out.size() < count) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, timeout_ms) <= 0 || (entry.revents & POLLIN) == 0) break;
    char buffer[4096];
    // Asks for no more than is still missing, so bytes past count stay queued for the next
    // receive.
    size_t want = count - out.size() < sizeof buffer ? count - out.size() : sizeof buffer;
    ssize_t n = read(master, buffer, want);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}
