// What each key of the text form means, in a line, for the comments of a
// new text and the editor's help: the options by section and key, the
// channel line's keys by text/channel.h.
#pragma once

#include <string>

// The meaning of option `key` of section `section` ("radio", "serial"),
// or "" for a key of no section.
const char* text_field_meaning(const char* section, const char* key);

// The comment lines ("# key  meaning; allowed") that explain every key of
// section number `s` of TEXT_SECTIONS, or of the channel line (s = -1) on
// frequency range `range`.
std::string text_keys_comment(int s, int range);

// `text` with text_keys_comment over each section's table and over the
// first channel list, what a new text starts with.
std::string text_with_key_comments(const std::string& text, int range);
