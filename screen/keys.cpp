#include "screen/keys.h"

#include <string.h>

#include "platform/term.h"

uint8_t key_table[KEY_TABLE_SIZE];

namespace {

struct KeyEntry {
  uint8_t entry;
  uint8_t code;
};

// Initial contents; every entry not listed holds 0.
constexpr KeyEntry KEY_INITIAL[] = {
    {KEY_ENTRY_ENTER, 0x1E},      {KEY_ENTRY_TAB, 0xDE},
    {KEY_ENTRY_BACKTAB, 0xB5},    {KEY_ENTRY_BACKSPACE, 0xAA},
    {KEY_ENTRY_CTRL_X, 0xAD},     {KEY_ENTRY_CTRL_BACKSPACE, 0xAD},
    {KEY_ENTRY_CTRL_E, 0xDA},     {KEY_ENTRY_HOME, 0xAE},
    {KEY_ENTRY_UP, 0xA5},         {KEY_ENTRY_PGUP, 0xB1},
    {KEY_ENTRY_LEFT, 0xA1},       {KEY_ENTRY_RIGHT, 0xA3},
    {KEY_ENTRY_END, 0xAF},        {KEY_ENTRY_DOWN, 0xA7},
    {KEY_ENTRY_PGDN, 0xB2},       {KEY_ENTRY_INS, 0xA9},
    {KEY_ENTRY_DEL, 0xAB},        {KEY_ENTRY_CTRL_LEFT, 0xA2},
    {KEY_ENTRY_CTRL_RIGHT, 0xA4}, {KEY_ENTRY_F1, 0xBA},
    {KEY_ENTRY_F2, 0xBB},         {KEY_ENTRY_F3, 0xBC},
    {KEY_ENTRY_F4, 0xBD},         {KEY_ENTRY_F5, 0xBE},
    {KEY_ENTRY_F6, 0xBF},         {KEY_ENTRY_F7, 0xC0},
    {KEY_ENTRY_F8, 0xC1},         {KEY_ENTRY_F9, 0xDB},
    {KEY_ENTRY_F10, 0xD8},        {KEY_ENTRY_SHIFT_F9, 0xE2},
};

struct KeyTableInit {
  KeyTableInit() { key_table_reset(); }
};
KeyTableInit key_table_init;

int entry_index(int entry) { return entry == KEY_ENTRY_ESC ? KEY_ENTRY_F10 : entry; }

}  // namespace

void key_table_reset(void) {
  memset(key_table, 0, sizeof key_table);
  for (const KeyEntry& k : KEY_INITIAL) key_table[k.entry] = k.code;
}

int key_table_set(int entry, int code) {
  if (entry < 0 || entry >= KEY_TABLE_SIZE) return 0;
  key_table[entry_index(entry)] = static_cast<uint8_t>(code);
  return 1;
}

int key_table_get(int entry) {
  if (entry < 0 || entry >= KEY_TABLE_SIZE) return 0;
  return key_code(key_table[entry_index(entry)]);
}

int key_read(void) {
  int key = term_read_key();
  int value;
  if (key >= TERM_SCAN) {
    value = (key - TERM_SCAN) & 0xFF;
  } else {
    value = key & 0xFF;
    if (value >= 0x20 && value <= 0x7E && value != '+' && value != '-') return value;
  }
  if (value == '+' || value == '-') {
    int code = key_code(key_table[value]);
    return code != 0 ? code : value;
  }
  return key_code(key_table[entry_index(value)]);
}

void beep(void) { term_bell(); }
