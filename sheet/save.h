// Storing a sheet: whole or not at all, and never over a file that is not a
// sheet (a radio image, a personality, anything binary), which an argument
// given in the wrong place would otherwise replace.
#pragma once

#include <string>

// Stores `page` at `path` atomically. Returns 1, or 0 with why in `message`
// ("report.html holds binary data, not a sheet; it is left as it is",
// "cannot write x.html: No space left on device; the file is as it was").
int sheet_save(const std::string& path, const std::string& page, std::string* message);
