// Files read and written whole; the atomic store through a temporary file,
// fsync and rename.
#include "platform/store.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cleanup.h"

namespace {

constexpr size_t STORE_PATH_SIZE = PATH_MAX + 32;

// A write past the file size limit (ulimit -f) fails with EFBIG, which every
// store reports and cleans up after; the signal the kernel sends with it
// would end the program first, without its outcome and with the temporary
// file left. Every program that stores a file links this.
const bool file_size_signal_ignored = [] {
  std::signal(SIGXFSZ, SIG_IGN);
  return true;
}();

// The temporary file of one store while it exists (`path` "" once it is
// in place), for removal when the program is interrupted: the removal runs
// from the exit and signal clean-up. Each store has its own, so that
// threads may store at once.
struct PendingTemp {
  char path[STORE_PATH_SIZE];
};

void remove_pending(void* arg) {
  PendingTemp* pending = static_cast<PendingTemp*>(arg);
  if (pending->path[0] != '\0') unlink(pending->path);
  pending->path[0] = '\0';
}

int write_all(int fd, const unsigned char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return 1;
}

// Reads from `fd` until `size` bytes are in or the file ends; `*got` counts
// them. 1, or 0 with errno set when a read failed.
int read_all(int fd, unsigned char* buffer, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = read(fd, buffer + *got, size - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0;
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return 1;
}

constexpr int STORE_LINK_HOPS = 40;  // as the kernel allows (a longer chain is a loop)

// The file the store replaces: `path`, or the file a chain of symbolic
// links there ends in (also when that file does not exist yet, as a create
// through the links would make it). *links counts the links followed and
// *foreign is set when one of them, or the file they end in, belongs to
// another user than the one running the program. 0 with errno set when it
// does not fit or the links loop (ELOOP): a link is never replaced by a file.
int destination_of(const char* path, char* out, int* links, int* foreign) {
  *links = 0;
  *foreign = 0;
  if (std::strlen(path) >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return 0;
  }
  const uid_t user = geteuid();
  char current[STORE_PATH_SIZE];
  std::snprintf(current, sizeof current, "%s", path);
  for (int hop = 0; hop <= STORE_LINK_HOPS; hop++) {
    struct stat info;
    if (lstat(current, &info) != 0 || !S_ISLNK(info.st_mode)) {
      if (*links > 0 && lstat(current, &info) == 0 && info.st_uid != user) *foreign = 1;
      std::snprintf(out, STORE_PATH_SIZE, "%s", current);
      return 1;
    }
    ++*links;
    if (info.st_uid != user) *foreign = 1;
    char target[PATH_MAX];
    const ssize_t n = readlink(current, target, sizeof target - 1);
    if (n <= 0) return 0;
    target[n] = '\0';
    const char* slash = std::strrchr(current, '/');
    const size_t keep =
        target[0] == '/' || slash == nullptr ? 0 : static_cast<size_t>(slash - current + 1);
    if (keep + static_cast<size_t>(n) >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return 0;
    }
    char next[STORE_PATH_SIZE];
    std::memcpy(next, current, keep);
    std::memcpy(next + keep, target, static_cast<size_t>(n) + 1);
    std::memcpy(current, next, keep + static_cast<size_t>(n) + 1);
  }
  errno = ELOOP;
  return 0;
}

constexpr const char TEMP_STEM[] = ".tq";  // a temporary file's name: ".tq" and six characters
constexpr int TEMP_NAME_LETTERS = 6;
constexpr int TEMP_NAME_TRIES = 100;

// The pattern of a temporary file beside `destination`, under a short name
// (".tqXXXXXX"), so that every name the file system allows can be stored;
// `temp` holds STORE_PATH_SIZE bytes.
void temp_beside(const char* destination, char* temp) {
  const char* slash = std::strrchr(destination, '/');
  const size_t directory_length =
      slash == nullptr ? 0 : static_cast<size_t>(slash - destination + 1);
  std::memcpy(temp, destination, directory_length);
  std::snprintf(temp + directory_length, STORE_PATH_SIZE - directory_length, "%sXXXXXX",
                TEMP_STEM);
}

// Creates the temporary file of the pattern `temp` (its last six characters
// become a new name) as a file is created, 0666 less the umask: the kernel
// applies the umask, so it is never read (reading it means setting it, for
// every thread at once). Returns the descriptor, or -1 with errno set.
int create_temp(char* temp) {
  static constexpr char LETTERS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  char* name = temp + std::strlen(temp) - TEMP_NAME_LETTERS;
  for (int attempt = 0; attempt < TEMP_NAME_TRIES; ++attempt) {
    unsigned char random[TEMP_NAME_LETTERS];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    for (int i = 0; i < TEMP_NAME_LETTERS; ++i) name[i] = LETTERS[random[i] % (sizeof LETTERS - 1)];
    const int fd = open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void fsync_directory(const char* temp) {
  char directory[STORE_PATH_SIZE];
  std::snprintf(directory, sizeof directory, "%s", temp);
  char* slash = std::strrchr(directory, '/');
  if (slash == nullptr) {
    std::snprintf(directory, sizeof directory, ".");
  } else if (slash == directory) {
    slash[1] = '\0';
  } else {
    *slash = '\0';
  }
  const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Puts the finished temporary file at `destination`: over what is there, or,
// with `keep_existing`, only where nothing is (EEXIST otherwise). Where the
// file system cannot refuse a replace in the rename itself, a hard link does
// the same.
int put_in_place(const char* temp, const char* destination, int keep_existing) {
  if (!keep_existing) return rename(temp, destination) == 0;
  if (renameat2(AT_FDCWD, temp, AT_FDCWD, destination, RENAME_NOREPLACE) == 0) return 1;
  if (errno != EINVAL && errno != ENOSYS) return 0;
  if (link(temp, destination) != 0) return 0;
  unlink(temp);
  return 1;
}

int store(const char* path, const void* data, size_t size, int keep_existing) {
  char destination[STORE_PATH_SIZE];
  if (keep_existing) {
    // A new file is made where the path says; a link there is never followed.
    if (std::strlen(path) >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return 0;
    }
    std::snprintf(destination, sizeof destination, "%s", path);
  } else {
    int links = 0, foreign = 0;
    if (!destination_of(path, destination, &links, &foreign)) return 0;
    if (foreign) {
      errno = EPERM;
      return 0;
    }
  }

  char temp[STORE_PATH_SIZE];
  temp_beside(destination, temp);

  struct stat old_info;
  if (keep_existing && lstat(destination, &old_info) == 0) {
    errno = EEXIST;
    return 0;
  }
  const bool replacing = stat(destination, &old_info) == 0;
  // Only a regular file is replaced; a device or a FIFO is never renamed over.
  if (replacing && !S_ISREG(old_info.st_mode)) {
    errno = S_ISDIR(old_info.st_mode) ? EISDIR : EINVAL;
    return 0;
  }

  const int fd = create_temp(temp);
  if (fd < 0) return 0;
  PendingTemp pending;
  std::snprintf(pending.path, sizeof pending.path, "%s", temp);
  const int handle = cleanup_add(remove_pending, &pending);

  // The owner and group of a replaced file stay where the program may set
  // them (root, or a group the user is in); otherwise the user's own.
  if (replacing && fchown(fd, old_info.st_uid, old_info.st_gid) != 0) {
    if (fchown(fd, static_cast<uid_t>(-1), old_info.st_gid) != 0) errno = 0;
  }
  // A replaced file keeps its permission bits; a new one has those it was
  // created with.
  int ok = (!replacing || fchmod(fd, old_info.st_mode & 07777) == 0) &&
           write_all(fd, static_cast<const unsigned char*>(data), size) && fsync(fd) == 0;
  int saved_errno = errno;
  if (close(fd) != 0 && ok) {
    ok = 0;
    saved_errno = errno;
  }
  if (ok && !put_in_place(temp, destination, keep_existing)) {
    ok = 0;
    saved_errno = errno;
  }
  if (ok) {
    pending.path[0] = '\0';
    fsync_directory(temp);
  } else {
    remove_pending(&pending);
  }
  if (handle != 0) cleanup_remove(handle);
  errno = saved_errno;
  return ok;
}

}  // namespace

int store_file(const char* path, const void* data, size_t size) {
  return store(path, data, size, 0);
}

int store_new_file(const char* path, const void* data, size_t size) {
  return store(path, data, size, 1);
}

int store_check(const char* path) {
  char destination[STORE_PATH_SIZE];
  int links = 0, foreign = 0;
  if (!destination_of(path, destination, &links, &foreign)) return 0;
  if (foreign) {
    errno = EPERM;
    return 0;
  }
  struct stat info;
  if (stat(destination, &info) == 0 && !S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return 0;
  }
  char temp[STORE_PATH_SIZE];
  temp_beside(destination, temp);
  const int fd = create_temp(temp);
  if (fd < 0) return 0;
  close(fd);
  unlink(temp);
  return 1;
}

StoreLink store_link(const char* path, char* target, size_t size) {
  char destination[STORE_PATH_SIZE];
  int links = 0, foreign = 0;
  if (size > 0) target[0] = '\0';
  if (!destination_of(path, destination, &links, &foreign)) return STORE_LINK_BROKEN;
  if (links == 0) return STORE_LINK_NONE;
  std::snprintf(target, size, "%s", destination);
  return foreign ? STORE_LINK_FOREIGN : STORE_LINK_OWN;
}

void store_link_refusal(const char* path, const char* target, char* out, size_t size) {
  std::snprintf(out, size,
                "%s is a link to %s, and the link or that file belongs to another user: "
                "it is not followed",
                path, target);
}

int store_read_file(const char* path, size_t max_size, std::string& bytes) {
  bytes.clear();
  // Non-blocking, so that a FIFO given by mistake cannot hang the open.
  const int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info;
  int why = 0;
  if (fstat(fd, &info) != 0)
    why = errno;
  else if (!S_ISREG(info.st_mode))
    why = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  else if (info.st_size > off_t(max_size))
    why = EFBIG;
  if (why == 0) {
    bytes.resize(size_t(info.st_size));
    size_t got = 0;
    if (!read_all(fd, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), &got))
      why = errno;
    bytes.resize(got);
  }
  close(fd);
  if (why != 0) {
    bytes.clear();
    errno = why;
    return 0;
  }
  return 1;
}

int store_make_folders(const char* path) {
  std::string partial = path;
  if (partial.empty()) {
    errno = ENOENT;
    return 0;
  }
  for (size_t at = 1; at <= partial.size(); ++at) {
    if (at < partial.size() && partial[at] != '/') continue;
    const std::string folder = partial.substr(0, at);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return 0;
  }
  struct stat info;
  if (stat(path, &info) != 0) return 0;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return 0;
  }
  return 1;
}

int store_read_start(const char* path, void* buffer, size_t size, size_t* got) {
  *got = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int ok = read_all(fd, static_cast<unsigned char*>(buffer), size, got);
  const int why = errno;
  close(fd);
  errno = why;
  return ok ? 1 : -1;
}

int store_write_in_place(const char* path, const void* data, size_t size) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  if (!write_all(fd, static_cast<const unsigned char*>(data), size)) {
    const int why = errno;
    close(fd);
    errno = why;
    return 0;
  }
  return close(fd) == 0;
}
