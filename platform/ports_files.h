#pragma once
// Small file readers shared by the files of the serial device list.
#include <cstddef>

namespace ports_files {

// Formats into `out`; a text that does not fit leaves `out` empty (a cut
// path names nothing). 1 when it fits.
__attribute__((format(printf, 3, 4))) int put(char* out, size_t size, const char* format, ...);

// The first line of a small text file, without its line end; "" when none.
void read_line(const char* path, char* out, size_t size);

// The last part of the target of the symbolic link `path`; "" when none.
void link_name(const char* path, char* out, size_t size);

// What the lists say when the system has no serial device.
extern const char NONE_FOUND[];

}  // namespace ports_files
