#pragma once
// What the processes of the machine hold open and what they are called,
// read from a /proc tree.
#include <string>
#include <vector>

#include "platform/ports.h"

namespace ports_proc {

struct OpenFile {
  int pid;
  std::string name;    // the process's command name
  std::string target;  // what its descriptor leads to ("/dev/ttyUSB0", "... (deleted)")
};

// The descriptors of every process under `root`/proc that lead to a device
// node (the target begins with "/dev/" or `root`/dev/). This process itself
// is left out when `root` is the machine's. In the order of the PIDs.
using OpenFiles = std::vector<OpenFile>;
OpenFiles open_files(const char* root);

// The processes holding `device` (its node path), up to `max`. Returns how many.
int holders(const OpenFiles& files, const char* device, PortHolder* out, int max);

// The first process under `root`/proc whose command name is `name`, 0 when none.
int find_process(const char* root, const char* name);

}  // namespace ports_proc
