// Help viewer: shows a help file from the HELP directory beside the program
// a page at a time in a framed window over the current screen.
#pragma once

struct Window;
struct Form;

// Largest help directory path, with its NUL.
enum { HELP_PATH_SIZE = 512 };

// Display lines a help text may fill; longer texts are cut here.
enum { HELP_LINES_MAX = 500 };

// The help directory: the program's directory followed by "/HELP" (or, when
// that is no directory, the installed "../share/zantq/HELP" beside it),
// worked out on first use unless help_set_directory chose one.
const char* help_directory();

// The last help file asked for that was not there (its path), or null, so
// that a program can say where it looked once the screen is gone.
const char* help_missed();

// Chooses the help directory (tests, or a program that keeps it elsewhere).
// 1, or 0 when the path does not fit HELP_PATH_SIZE (the old one stays).
int help_set_directory(const char* path);

// Shows help file `name` from the help directory: narrow window (columns 20
// to 60) for KC_F9, wide (0 to 79) for any other key, until F10 or Esc. A
// null or empty name, or a missing "...hlp" file, says "Sorry, Help not
// available."; any other file that cannot be shown says "Could not display
// file.". The screen image is restored afterwards; `window` is the caller's
// form window and is not drawn on.
void help_show(Window* window, const char* name, int key);
constexpr long HELP_BUFFER_SLACK = 500;                      // bytes allocated past the file
constexpr long HELP_FILE_LIMIT = 65536 - HELP_BUFFER_SLACK;  // size + slack fits 16 bits
// The part of help_show after the file is read: `text` (`length` bytes as
// help_text_of_file left them, followed by HELP_BUFFER_SLACK zero bytes) in
// the help form.
void help_show_loaded(Window* window, const char* text, long length, int key);
// A help file's bytes as the viewer takes them: CR LF as LF, the text ending
// at Ctrl-Z, the rest zeroed. Returns the new length.
long help_text_of_file(char* buffer, long length);

// Pages through `text` (`length` bytes) in the open help form until KC_F10;
// returns 1 then.
int help_view(Form* form, const char* text, long length);

// Beeps, draws the help form inactive, shows `text` in a message box that
// waits for a key, and draws the help form active again.
void help_notice(const char* text);
