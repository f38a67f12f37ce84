/*
 * Turns raw terminal keys into key codes through one shared 256-byte table, filled at static
 * initialization and open to patching while the program runs. Reading, getting and setting share
 * one index step, so Esc follows whatever the F10 entry holds.
 */
#include "screen/keys.h"

#include <string.h>

#include "platform/term.h"

uint8_t key_table[KC_TABLE_SIZE];

namespace {

struct KeyEntry {
  uint8_t entry;
  uint8_t code;
};

// Initial contents; every entry not listed holds 0.
// clang-format off
constexpr KeyEntry KEY_INITIAL[] = {
    {KC_ENTRY_ENTER, 0x1E},      {KC_ENTRY_TAB, 0xDE},
    {KC_ENTRY_BACKTAB, 0xB5},    {KC_ENTRY_BACKSPACE, 0xAA},
    {KC_ENTRY_CTRL_X, 0xAD},     {KC_ENTRY_CTRL_BACKSPACE, 0xAD},
    {KC_ENTRY_CTRL_E, 0xDA},     {KC_ENTRY_HOME, 0xAE},
    {KC_ENTRY_UP, 0xA5},         {KC_ENTRY_PGUP, 0xB1},
    {KC_ENTRY_LEFT, 0xA1},       {KC_ENTRY_RIGHT, 0xA3},
    {KC_ENTRY_END, 0xAF},        {KC_ENTRY_DOWN, 0xA7},
    {KC_ENTRY_PGDN, 0xB2},       {KC_ENTRY_INS, 0xA9},
    {KC_ENTRY_DEL, 0xAB},        {KC_ENTRY_CTRL_LEFT, 0xA2},
    {KC_ENTRY_CTRL_RIGHT, 0xA4}, {KC_ENTRY_F1, 0xBA},
    {KC_ENTRY_F2, 0xBB},         {KC_ENTRY_F3, 0xBC},
    {KC_ENTRY_F4, 0xBD},         {KC_ENTRY_F5, 0xBE},
    {KC_ENTRY_F6, 0xBF},         {KC_ENTRY_F7, 0xC0},
    {KC_ENTRY_F8, 0xC1},         {KC_ENTRY_F9, 0xDB},
    {KC_ENTRY_F10, 0xD8},        {KC_ENTRY_SHIFT_F9, 0xE2},
};
// clang-format on

struct KeyTableInit {
  KeyTableInit() { key_table_reset(); }
};
// Fills the table before main starts; a static constructor in another source file may run earlier
// and still find zeros.
KeyTableInit key_table_init;

int entry_index(int entry) { return entry == KC_ENTRY_ESC ? KC_ENTRY_F10 : entry; }

}  // namespace

void key_table_reset(void) {
  memset(key_table, 0, sizeof key_table);
  for (const KeyEntry& k : KEY_INITIAL) key_table[k.entry] = k.code;
}

int key_table_set(int entry, int code) {
  if (entry < 0 || entry >= KC_TABLE_SIZE) return 0;
  key_table[entry_index(entry)] = static_cast<uint8_t>(code);
  return 1;
}

// A result of 0 may also mean an entry in range that holds no code.
int key_table_get(int entry) {
  if (entry < 0 || entry >= KC_TABLE_SIZE) return 0;
  return key_code(key_table[entry_index(entry)]);
}

int key_read(void) {
  int key = term_read_key();
  int value;
  if (key >= TERM_SCAN) {
    value = (key - TERM_SCAN) & 0xFF;
  } else {
    value = key & 0xFF;
    // Returning here keeps letters away from scan-code entries: 'A' is 0x41, the F7 entry, yet
    // comes back as 0x41. Plus and minus go on so that they can be remapped.
    if (value >= 0x20 && value <= 0x7E && value != '+' && value != '-') return value;
  }
  // An entry of 0 means not remapped, so the character stands for itself.
  if (value == '+' || value == '-') {
    int code = key_code(key_table[value]);
    return code != 0 ? code : value;
  }
  return key_code(key_table[entry_index(value)]);
}

void key_beep(void) { term_bell(); }
