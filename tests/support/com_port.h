#pragma once
// COM n for the tests of the driver and the link: the device TQ_COMn names
// (else /dev/ttyS<n-1>), opened into a port of the test's own, as a program
// opens the device it resolved (settings/port.h).
#include <cstdlib>
#include <string>

#include "link/comm.h"

namespace tq_test {

inline CommPort com_ports[4];

// Opens COM n (outside 1-4: COM1). The port, or nullptr after the notice.
inline CommPort* com_open(int n) {
  const int k = n >= 1 && n <= 4 ? n : 1;
  const std::string name = "TQ_COM" + std::to_string(k);
  const char* path = std::getenv(name.c_str());
  const std::string device = path != nullptr ? path : "/dev/ttyS" + std::to_string(k - 1);
  return comm_open_device(com_ports[k - 1], device.c_str()) ? &com_ports[k - 1] : nullptr;
}

}  // namespace tq_test
