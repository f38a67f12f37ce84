// Open descriptors and command names from /proc.
#include "platform/ports_proc.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ports_files.h"

namespace ports_proc {

namespace {

// The numeric entries of `root`/proc, with each one's command name.
template <typename Each>
void each_process(const char* root, Each each) {
  char folder[PATH_MAX];
  ports_files::put(folder, sizeof folder, "%s/proc", root);
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long pid = strtol(entry->d_name, &end, 10);
    // strtol leaves end at the first character it cannot use, so "self" and "12ab" are skipped and
    // "1234" gives pid 1234.
    if (entry->d_name[0] == '\0' || *end != '\0' || pid <= 0) continue;
    char path[PATH_MAX + 64];
    char name[64];
    ports_files::put(path, sizeof path, "%s/%s/comm", folder, entry->d_name);
    // A process may exit while the walk runs; its name is then "" and the callback is still
    // called.
    ports_files::read_line(path, name, sizeof name);
    // A callback returning false ends the walk through break, not return, so that closedir still
    // runs.
    if (!each(static_cast<int>(pid), name, folder, entry->d_name)) break;
  }
  closedir(dir);
}

}  // namespace

OpenFiles open_files(const char* root) {
  OpenFiles files;
  const bool own_machine = root[0] == '\0';
  std::string dev_prefix = std::string(root) + "/dev/";
  each_process(root, [&](int pid, const char* name, const char* folder, const char* entry) {
    // With an empty root the numbers are this machine's, so getpid() finds this process; under
    // another root the same number would belong to an unrelated one.
    if (own_machine && pid == getpid()) return true;
    char fd_folder[PATH_MAX + 64];
    ports_files::put(fd_folder, sizeof fd_folder, "%s/%s/fd", folder, entry);
    DIR* fds = opendir(fd_folder);  // another user's descriptors cannot be read
    if (fds == nullptr) return true;
    while (const dirent* fd = readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      char path[PATH_MAX + 128];
      char target[PATH_MAX];
      ports_files::put(path, sizeof path, "%s/%s", fd_folder, fd->d_name);
      // readlink writes no terminator, hence the byte held back for it. A descriptor closed in the
      // meantime gives -1 and is skipped.
      ssize_t length = readlink(path, target, sizeof target - 1);
      if (length <= 0) continue;
      target[length] = '\0';
      // With root "/tmp/t" both "/dev/ttyUSB0" and "/tmp/t/dev/ttyUSB0" pass. The target is stored
      // as read, so holders() must be given the path in that same form.
      if (strncmp(target, "/dev/", 5) != 0 &&
          strncmp(target, dev_prefix.c_str(), dev_prefix.size()) != 0)
        continue;
      files.push_back({pid, name, target});
    }
    closedir(fds);
    return true;
  });
  // The directory gives the processes in no order of its own.
  std::stable_sort(files.begin(), files.end(),
                   [](const OpenFile& a, const OpenFile& b) { return a.pid < b.pid; });
  return files;
}

int holders(const OpenFiles& files, const char* device, PortHolder* out, int max) {
  int count = 0;
  for (const OpenFile& file : files) {
    if (count >= max) break;
    // The whole text must match: "/dev/ttyUSB0 (deleted)" is not a holder of a new "/dev/ttyUSB0".
    if (file.target != device) continue;
    bool seen = false;
    // A process with the device open on two descriptors is listed once. Comparing with the entries
    // already in `out` does not rely on the sort.
    for (int i = 0; i < count; i++) seen = seen || out[i].pid == file.pid;
    if (seen) continue;
    out[count].pid = file.pid;
    ports_files::put(out[count].name, sizeof out[count].name, "%s", file.name.c_str());
    count++;
  }
  return count;
}

// The callback stops the walk at the first match in directory order, which need not be the lowest
// PID. Linux cuts a command name to 15 characters, so a longer `name` finds nothing there.
int find_process(const char* root, const char* name) {
  int found = 0;
  each_process(root, [&](int pid, const char* comm, const char*, const char*) {
    if (strcmp(comm, name) != 0) return true;
    found = pid;
    return false;
  });
  return found;
}

}  // namespace ports_proc
