// The checks a personality must pass before a radio image is built from
// it: the writer applies them before it touches the radio, and the text
// form applies them to every text it imports, so that a text that imports
// is one the writer accepts.
#pragma once

#include <cstddef>

struct PersonalityFile;

constexpr int CHECK_MAX_CHANNELS = 74;  // channel records that fit between image 2320 and 4095
constexpr int CHECK_MESSAGE_SIZE = 64;  // a refusal text fits one message box line

// Returns 1 when the personality can be built; 0 when its radio type is not
// 0..3 or its frequency range not 0..10 (a damaged file), when it holds more
// than CHECK_MAX_CHANNELS channels in total, or when it carries a channel
// name in a slot that has no channel (past the end of its mode's channel
// list, or in a mode past the end of the mode list). On 0, `message` (at
// least CHECK_MESSAGE_SIZE bytes) names the value, the count or the mode and
// channel (1-based).
int personality_check(const PersonalityFile& pf, char* message, size_t size);

// The same checks; on 1 also the channels of each of the eight modes in
// `mode_channels` (0 for a mode past the end of the mode list).
int personality_check(const PersonalityFile& pf, char* message, size_t size, int* mode_channels);
