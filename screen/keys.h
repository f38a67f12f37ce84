#pragma once
// Key codes: one code per key. A printable character (20h to 7Eh) is
// itself; every other key is the byte that the patchable key table holds for
// it, as a signed 8-bit value widened to int (compare codes in that form).
// The table is indexed by the DOS character, or by the scan code of an
// extended key; a control character and a scan code of the same number share
// their entry. Esc uses the F10 entry.
#include <stdint.h>

inline constexpr int KC_TABLE_SIZE = 256;

constexpr int key_code(int byte) { return static_cast<signed char>(byte); }

// Codes of the initial table.
inline constexpr int KC_ENTER = key_code(0x1E);
inline constexpr int KC_TAB = key_code(0xDE);
inline constexpr int KC_BACKTAB = key_code(0xB5);
inline constexpr int KC_BACKSPACE = key_code(0xAA);
inline constexpr int KC_CTRL_X = key_code(0xAD);  // also Ctrl-Backspace
inline constexpr int KC_CTRL_E = key_code(0xDA);
inline constexpr int KC_HOME = key_code(0xAE);
inline constexpr int KC_UP = key_code(0xA5);
inline constexpr int KC_PGUP = key_code(0xB1);
inline constexpr int KC_LEFT = key_code(0xA1);
inline constexpr int KC_RIGHT = key_code(0xA3);
inline constexpr int KC_END = key_code(0xAF);
inline constexpr int KC_DOWN = key_code(0xA7);
inline constexpr int KC_PGDN = key_code(0xB2);
inline constexpr int KC_INS = key_code(0xA9);
inline constexpr int KC_DEL = key_code(0xAB);
inline constexpr int KC_CTRL_LEFT = key_code(0xA2);
inline constexpr int KC_CTRL_RIGHT = key_code(0xA4);
inline constexpr int KC_F1 = key_code(0xBA);
inline constexpr int KC_F2 = key_code(0xBB);
inline constexpr int KC_F3 = key_code(0xBC);
inline constexpr int KC_F4 = key_code(0xBD);
inline constexpr int KC_F5 = key_code(0xBE);
inline constexpr int KC_F6 = key_code(0xBF);
inline constexpr int KC_F7 = key_code(0xC0);
inline constexpr int KC_F8 = key_code(0xC1);
inline constexpr int KC_F9 = key_code(0xDB);
inline constexpr int KC_F10 = key_code(0xD8);  // also Esc
inline constexpr int KC_SHIFT_F9 = key_code(0xE2);

// Codes that screens place into the F1, F2, F5 and F10 entries while they
// run; with KC_F10 they end a form.
inline constexpr int KC_DONE = key_code(0xD9);
inline constexpr int KC_DO = key_code(0xDC);
inline constexpr int KC_DONT = key_code(0xDD);

// Table entries (indexes into key_table): DOS characters and scan codes.
inline constexpr int KC_ENTRY_CTRL_E = 0x05;
inline constexpr int KC_ENTRY_BACKSPACE = 0x08;
inline constexpr int KC_ENTRY_TAB = 0x09;
inline constexpr int KC_ENTRY_ENTER = 0x0D;
inline constexpr int KC_ENTRY_BACKTAB = 0x0F;
inline constexpr int KC_ENTRY_CTRL_X = 0x18;
inline constexpr int KC_ENTRY_CTRL_Z = 0x1A;
inline constexpr int KC_ENTRY_ESC = 0x1B;  // shares the F10 entry
inline constexpr int KC_ENTRY_PLUS = '+';
inline constexpr int KC_ENTRY_MINUS = '-';
inline constexpr int KC_ENTRY_F1 = 0x3B;
inline constexpr int KC_ENTRY_F2 = 0x3C;
inline constexpr int KC_ENTRY_F3 = 0x3D;
inline constexpr int KC_ENTRY_F4 = 0x3E;
inline constexpr int KC_ENTRY_F5 = 0x3F;
inline constexpr int KC_ENTRY_F6 = 0x40;
inline constexpr int KC_ENTRY_F7 = 0x41;
inline constexpr int KC_ENTRY_F8 = 0x42;
inline constexpr int KC_ENTRY_F9 = 0x43;
inline constexpr int KC_ENTRY_F10 = 0x44;
inline constexpr int KC_ENTRY_HOME = 0x47;
inline constexpr int KC_ENTRY_UP = 0x48;
inline constexpr int KC_ENTRY_PGUP = 0x49;
inline constexpr int KC_ENTRY_LEFT = 0x4B;
inline constexpr int KC_ENTRY_RIGHT = 0x4D;
inline constexpr int KC_ENTRY_END = 0x4F;
inline constexpr int KC_ENTRY_DOWN = 0x50;
inline constexpr int KC_ENTRY_PGDN = 0x51;
inline constexpr int KC_ENTRY_INS = 0x52;
inline constexpr int KC_ENTRY_DEL = 0x53;
inline constexpr int KC_ENTRY_SHIFT_F1 = 0x54;  // Shift-F1..F10: 54h..5Dh
inline constexpr int KC_ENTRY_SHIFT_F9 = 0x5C;
inline constexpr int KC_ENTRY_CTRL_F1 = 0x5E;  // Ctrl-F1..F10: 5Eh..67h
inline constexpr int KC_ENTRY_CTRL_PRTSC = 0x72;
inline constexpr int KC_ENTRY_CTRL_LEFT = 0x73;
inline constexpr int KC_ENTRY_CTRL_RIGHT = 0x74;
inline constexpr int KC_ENTRY_CTRL_END = 0x75;
inline constexpr int KC_ENTRY_CTRL_BACKSPACE = 0x7F;

// The key table, bytes as stored (a code c is stored as (uint8_t)c). Programs
// may overwrite entries while a screen runs; key_table_set/key_table_get
// take and give codes in the signed form.
extern uint8_t key_table[KC_TABLE_SIZE];

// Puts the table back to its initial contents.
void key_table_reset(void);

// Sets entry (0 to 255; KC_ENTRY_ESC sets the F10 entry) to code. Returns 1,
// or 0 when entry is out of range.
int key_table_set(int entry, int code);

// The code in entry (signed form), 0 when entry is out of range.
int key_table_get(int entry);

// Reads one key and returns its code (see above). Blocks until a key comes;
// in tests and scripts, input that has ended answers 'N', then the Esc code
// (the F10 entry), in turn (platform/term.h).
int key_read(void);

// A short tone.
void key_beep(void);
