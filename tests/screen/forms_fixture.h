#pragma once
// Helpers for the form, field and help tests: raw keys as the terminal
// delivers them, and a small form built at run time.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/term_headless.h"
#include "screen/form.h"
#include "tests/screen/headless_fixture.h"

// Keys as the headless terminal delivers them (DOS characters, or TERM_SCAN
// plus the extended scan code).
namespace raw {
inline constexpr int ENTER = 0x0D;
inline constexpr int TAB = 0x09;
inline constexpr int BACKSPACE = 0x08;
inline constexpr int CTRL_X = 0x18;
inline constexpr int ESC = 0x1B;
inline constexpr int CTRL_E = 0x05;
inline constexpr int BACKTAB = TERM_SCAN + 0x0F;
inline constexpr int F1 = TERM_SCAN + 0x3B;
inline constexpr int F2 = TERM_SCAN + 0x3C;
inline constexpr int F3 = TERM_SCAN + 0x3D;
inline constexpr int F5 = TERM_SCAN + 0x3F;
inline constexpr int F9 = TERM_SCAN + 0x43;
inline constexpr int F10 = TERM_SCAN + 0x44;
inline constexpr int HOME = TERM_SCAN + 0x47;
inline constexpr int UP = TERM_SCAN + 0x48;
inline constexpr int PGUP = TERM_SCAN + 0x49;
inline constexpr int LEFT = TERM_SCAN + 0x4B;
inline constexpr int RIGHT = TERM_SCAN + 0x4D;
inline constexpr int END = TERM_SCAN + 0x4F;
inline constexpr int DOWN = TERM_SCAN + 0x50;
inline constexpr int PGDN = TERM_SCAN + 0x51;
inline constexpr int INS = TERM_SCAN + 0x52;
inline constexpr int DEL = TERM_SCAN + 0x53;
inline constexpr int SHIFT_F9 = TERM_SCAN + 0x5C;
inline constexpr int CTRL_LEFT = TERM_SCAN + 0x73;
inline constexpr int CTRL_RIGHT = TERM_SCAN + 0x74;
}  // namespace raw

inline void feed(std::initializer_list<int> keys) {
  std::vector<int> v(keys);
  term_headless_feed(v.data(), static_cast<int>(v.size()));
}

inline void feed(const std::vector<int>& keys) {
  term_headless_feed(keys.data(), static_cast<int>(keys.size()));
}

// A form whose fields live in vectors, with room for their edit buffers.
struct TestForm {
  std::vector<Field> fields;
  std::vector<Field*> pointers;
  std::vector<std::vector<char>> buffers;
  const char* labels[FORM_KEY_COUNT] = {" One  ", nullptr, nullptr, nullptr,  nullptr,
                                        nullptr,  nullptr, nullptr, " Help ", " Back "};
  KeyAction actions[FORM_KEY_COUNT] = {};
  Form form{};

  explicit TestForm(int top = 5, int left = 0, int bottom = 20, int right = 79) {
    form.top = static_cast<uint8_t>(top);
    form.left = static_cast<uint8_t>(left);
    form.bottom = static_cast<uint8_t>(bottom);
    form.right = static_cast<uint8_t>(right);
  }

  // Adds a field of `width` at (row, column) with an edit buffer holding
  // `text`; returns its index.
  int add(int row, int column, int width, char type = 'c', uint8_t flags = 0,
          const char* text = "") {
    Field f{};
    f.flags = flags;
    f.row = static_cast<uint8_t>(row);
    f.column = static_cast<uint8_t>(column);
    f.width = static_cast<uint8_t>(width);
    f.limit = static_cast<uint8_t>(width);
    f.type = type;
    f.attribute = 0x06;
    f.highlight = 0x08;
    fields.push_back(f);
    std::vector<char> buffer(static_cast<size_t>(width) + 1, 0);
    std::string t(text);
    std::copy(t.begin(), t.begin() + std::min<size_t>(t.size(), static_cast<size_t>(width)),
              buffer.begin());
    buffers.push_back(buffer);
    return static_cast<int>(fields.size()) - 1;
  }

  Field& field(int i) { return fields[static_cast<size_t>(i)]; }
  std::string text(int i) { return fields[static_cast<size_t>(i)].edit; }

  // Points the form at the fields; call after the last add.
  Form* finish() {
    pointers.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      fields[i].edit = buffers[i].data();
      pointers.push_back(&fields[i]);
    }
    form.field_count = static_cast<uint16_t>(fields.size());
    form.fields = pointers.empty() ? nullptr : pointers.data();
    form.key_labels = labels;
    form.key_actions = actions;
    return &form;
  }
};

// Whether any screen row shows `text`.
inline bool screen_shows(const std::string& text) {
  char row[TERM_COLUMNS + 1];
  for (int r = 0; r < TERM_ROWS; ++r) {
    if (std::string(term_headless_text(r, 0, TERM_COLUMNS, row)).find(text) != std::string::npos)
      return true;
  }
  return false;
}

// The screen as it stood at every key read, while the hook is installed:
// what a waiting message box or help page showed.
struct ScreenLog {
  std::vector<std::vector<std::string>> screens;  // [read][row]

  ScreenLog() { term_headless_set_read_hook(take, this); }
  ~ScreenLog() { term_headless_set_read_hook(nullptr, nullptr); }

  static void take(void* context) {
    auto* log = static_cast<ScreenLog*>(context);
    std::vector<std::string> rows;
    char row[TERM_COLUMNS + 1];
    for (int r = 0; r < TERM_ROWS; ++r) rows.push_back(term_headless_text(r, 0, TERM_COLUMNS, row));
    log->screens.push_back(rows);
  }

  // The first read at which some row showed `text`, or -1.
  int first_showing(const std::string& text) const {
    for (size_t k = 0; k < screens.size(); ++k) {
      for (const std::string& row : screens[k]) {
        if (row.find(text) != std::string::npos) return static_cast<int>(k);
      }
    }
    return -1;
  }

  // Character at (row, column) as read k saw it.
  int char_at(size_t k, int row, int column) const {
    return static_cast<uint8_t>(
        screens.at(k).at(static_cast<size_t>(row)).at(static_cast<size_t>(column)));
  }
};
