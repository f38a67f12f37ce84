// A full radio for the benchmarks: 8 named modes, 74 named channels, tones
// and digital codes on both sides, every text filled.
#pragma once

#include "data/personality.h"

void full_personality(PersonalityFile& pf);
