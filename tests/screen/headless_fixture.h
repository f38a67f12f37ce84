/*
 * Gives each test a fresh headless screen and reads it back at two levels. start() selects and
 * resets the backend and the key table before screen_start(), and TearDown ends the screen only if
 * one is still up. shown() reads the terminal, while the held functions read a window's own cells.
 */
#pragma once
// A screen started on the headless backend, and helpers to read it.
#include <gtest/gtest.h>

#include <string>

#include "platform/term_headless.h"
#include "screen/keys.h"
#include "screen/message.h"
#include "screen/window.h"

class HeadlessScreen : public ::testing::Test {
 protected:
  void SetUp() override { start(3); }
  void TearDown() override {
    if (video_state.screen_image != nullptr) screen_end();
  }

  void start(int mode) {
    term_select(TERM_HEADLESS);
    term_headless_reset();
    term_headless_set_mode(mode);
    key_table_reset();
    ASSERT_EQ(screen_start(), 1);
  }

  // Characters shown on the terminal.
  static std::string shown(int row, int column, int length) {
    std::string out(size_t(length > 0 ? length : 0) + 1, '\0');
    return term_headless_text(row, column, length, out.data());
  }

  // Characters held in a window.
  static std::string held(const Window* w, int row, int column, int length) {
    std::string s;
    for (int i = 0; i < length; i++)
      s += static_cast<char>(w->cells[2 * (row * w->columns + column + i)]);
    return s;
  }
  // A cell is two bytes, character then attribute: row 1, column 2 of an 80-column window has them
  // at 164 and 165.
  static int held_attr(const Window* w, int row, int column) {
    return w->cells[2 * (row * w->columns + column) + 1];
  }
  static int held_char(const Window* w, int row, int column) {
    return w->cells[2 * (row * w->columns + column)];
  }
};
