#pragma once
// Where the running program lives.

#include <cstddef>

// Writes the directory of the running executable (from /proc/self/exe, no
// trailing slash, case kept) into `directory` of `size` bytes.
// Returns 1, or 0 when it cannot be found or does not fit (directory = "").
int program_directory(char* directory, size_t size);
