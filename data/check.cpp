#include "data/check.h"

#include <cstdio>

#include "data/encoding.h"
#include "data/personality.h"

int personality_check(const PersonalityFile &pf, char *message, size_t size) {
  const int radio_type = int(personality_byte(pf, PF_RADIO_TYPE));
  if (radio_type > 3) {
    std::snprintf(message, size, "Radio type %d in the file is not one of 0 to 3", radio_type);
    return 0;
  }
  const int range = personality_range(pf);
  if (!freq_range_valid(range)) {
    std::snprintf(message, size, "Frequency range %d in the file is not one of 0 to 10", range);
    return 0;
  }
  const int total = personality_total_channels(pf);
  if (total > CHECK_MAX_CHANNELS) {
    std::snprintf(message, size, "%d channels in the file; the radio holds at most %d", total,
                  CHECK_MAX_CHANNELS);
    return 0;
  }
  const int modes = personality_mode_count(pf);
  for (int m = 0; m < PERS_MODES; m++) {
    const int channels = m < modes ? personality_channel_count(pf, m + 1) : 0;
    for (int c = channels; c < PERS_CHANNELS; c++) {
      if (pf.modes[m].channels[c].bytes[PCH_NAME] != 0) {
        std::snprintf(message, size, "Mode %d channel %d has a name but no channel", m + 1, c + 1);
        return 0;
      }
    }
  }
  if (size > 0) message[0] = '\0';
  return 1;
}
