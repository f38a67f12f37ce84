// The example personalities shipped in examples/: built from code so that
// they can be made again byte for byte.
#pragma once

#include "data/personality.h"

struct ExamplePersonality {
  const char* file_name;               // name in examples/
  void (*build)(PersonalityFile& pf);  // fills a cleared record
};

constexpr int EXAMPLE_COUNT = 3;
extern const ExamplePersonality EXAMPLES[EXAMPLE_COUNT];

// A VHF system radio (150-174 MHz) with four named modes, tones, digital
// codes, DTMF and KO Star.
void example_vhf_system(PersonalityFile& pf);
// A UHF scan radio (450-470 MHz), one mode of sixteen channels.
void example_uhf_scan(PersonalityFile& pf);
// An 800 MHz system radio with repeater and talkaround channels.
void example_800_talkaround(PersonalityFile& pf);
