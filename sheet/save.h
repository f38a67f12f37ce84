// Storing a sheet: whole or not at all, and only where no file is or where a
// sheet of the same kind is. Any other file there (a plan, an assignment
// table, a customer's note, a radio image) is left as it is, so that a name
// given in the wrong place replaces nothing.
#pragma once

#include <string>

enum SheetKind {
  SHEET_PAGE,  // an HTML page of ours
  SHEET_CSV,   // a delivery sheet's CSV
};

// The kind a file name asks for: CSV for a name ending in .csv, else a page.
SheetKind sheet_kind_of(const std::string& path);

// Whether a sheet of `kind` may be stored at `path`, asked before the work
// that makes it: no file there, or a sheet of that kind; and a file can be
// made beside it. Returns 1, or 0 with why in `message` ("notes.txt is not a
// sheet; it is left as it is").
int sheet_check(const std::string& path, SheetKind kind, std::string* message);

// Stores `page` (a sheet of `kind`) at `path` atomically, after the same
// check. Returns 1, or 0 with why in `message`.
int sheet_save(const std::string& path, SheetKind kind, const std::string& page,
               std::string* message);
