// Small image fixtures for the conversion tests.
#pragma once

#include <cstring>

#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"

// An all-zero image and file plus the conversion of the one into the other.
struct ReaderFixture {
  RadioImage image;
  PersonalityFile file;
  ConvertContext context;

  ReaderFixture() {
    std::memset(&image, 0, sizeof image);
    std::memset(&file, 0, sizeof file);
    convert_begin(context, image, file);
  }

  uint8_t& at(int offset) { return image.bytes[offset]; }

  // Mode table entry i: channel count, first record offset, flags.
  void mode(int i, int count, int first, uint8_t flags = 0) {
    uint8_t* e = image.bytes + image_mode_entry_offset(i);
    e[MODETAB_COUNT] = static_cast<uint8_t>(count);
    e[MODETAB_FIRST] = static_cast<uint8_t>(first >> 8);
    e[MODETAB_FIRST + 1] = static_cast<uint8_t>(first);
    e[MODETAB_FLAGS] = flags;
  }

  void convert(const char* revision = "") { convert_image(image, revision, file, context); }

  unsigned byte(int offset) const { return personality_byte(file, offset); }
  unsigned word(int offset) const { return personality_word(file, offset); }
  const PersonalityChannel& channel(int mode, int ch) const {
    return *personality_channel(file, mode, ch);
  }
  const char* text(int offset) const {
    return reinterpret_cast<const char*>(personality_bytes(file) + offset);
  }
};
