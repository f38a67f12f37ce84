#pragma once
// Files read and written whole: storing a file so that a failed or
// interrupted store never leaves a partial file and never destroys the file
// that was there, and the plain reads and writes of a whole file.

#include <cstddef>
#include <string>

// Writes `size` bytes to a new temporary file in the directory of `path`,
// flushes it to the disk and renames it over `path` (over the file a
// symbolic link at `path` points to, when store_link allows it: EPERM
// otherwise). An existing file's permission bits are kept; a new file gets
// those of a created file (0666 less the umask). Returns 1 when stored; 0
// with errno set when anything failed, in which case the temporary file is
// gone and `path` is as it was.
int store_file(const char* path, const void* data, size_t size);

// What a symbolic link at the place of a store leads to. A link is followed
// only when the link (each link of a chain) and the file it ends in belong
// to the user running the program, root included, so that a link planted in
// a shared folder never has another's file replaced.
enum StoreLink {
  STORE_LINK_NONE,     // no link at `path`
  STORE_LINK_OWN,      // the user's own link to the user's own file (or to none yet)
  STORE_LINK_FOREIGN,  // a link or its file of another user: never followed
  STORE_LINK_BROKEN,   // the links loop or do not fit (errno set)
};

// How `path` stands; for a link, `target` (of `size` bytes) names the file
// a store would replace or create, else it is "".
StoreLink store_link(const char* path, char* target, size_t size);

// The message for a link that is not followed: "PATH is a link to TARGET,
// and the link or that file belongs to another user: it is not followed".
void store_link_refusal(const char* path, const char* target, char* out, size_t size);

// As store_file, but only where no file is: when `path` exists (a symbolic
// link there included) nothing is written and errno is EEXIST. The file
// appears whole or not at all. Returns 1 when stored, 0 with errno set.
int store_new_file(const char* path, const void* data, size_t size);

// Everything store_file needs of `path`, checked before the data exists (so
// that a program learns of a problem before a long read): the links resolve
// without a loop, an existing file there is a regular file, and a file can
// be created beside it (one is made and removed), a link is one store_link
// allows. Returns 1, or 0 with errno set as store_file would fail.
int store_check(const char* path);

// Makes the folder `path` and the folders above it (as mkdir -p does).
// Returns 1 when `path` is a folder at the end, 0 with errno set.
int store_make_folders(const char* path);

// Reads the whole of `path`, a regular file of at most `max_size` bytes, into
// `bytes`. It is opened without blocking, so a FIFO or a device given by
// mistake is refused, never waited on. Returns 1, or 0 with errno set
// (EISDIR, EINVAL for what is not a regular file, EFBIG when it is larger).
int store_read_file(const char* path, size_t max_size, std::string& bytes);

// Reads `path` from its start into `buffer`: `size` bytes, or fewer when the
// file is shorter, the count in `*got`. The file is opened read-only as it
// is (nothing is asked of its kind). Returns 1 when read; 0 when it cannot be
// opened and -1 when a read failed, both with errno set (after a failed
// read `*got` counts the bytes that came before).
int store_read_start(const char* path, void* buffer, size_t size, size_t* got);

// Writes `size` bytes to `path` in place: the file is created (0666 less the
// umask) or truncated, and written through to its end. Not atomic: for a
// device, or a file nothing else reads meanwhile. Returns 1 when every byte
// was written and the file closed; 0 with errno set.
int store_write_in_place(const char* path, const void* data, size_t size);
