#include "data/check.h"

#include <cstdio>

#include "data/encoding.h"
#include "data/personality.h"

int personality_check(const PersonalityFile& pf, char* message, size_t size) {
  int mode_channels[PERS_MODES];
  return personality_check(pf, message, size, mode_channels);
}

int personality_check(const PersonalityFile& pf, char* message, size_t size, int* mode_channels) {
  const int radio_type = int(personality_byte(pf, PF_RADIO_TYPE));
  if (!radio_model(radio_type)) {
    std::snprintf(message, size, "Radio type %d in the file is not one of 0 to %d", radio_type,
                  RADIO_MODEL_COUNT - 1);
    return 0;
  }
  const int range = personality_range(pf);
  if (!freq_range_valid(range)) {
    std::snprintf(message, size, "Frequency range %d in the file is not one of 0 to 10", range);
    return 0;
  }
  // One walk per mode: its channels up to the first empty receive code, then
  // the slots after them, which must hold no name. A mode past the end of
  // the mode list has no channels at all. The count is told before a name.
  int total = 0;
  int listed = 1;
  int named_mode = 0, named_channel = 0;
  for (int m = 0; m < PERS_MODES; m++) {
    const PersonalityChannel* channels = pf.modes[m].channels;
    int c = 0;
    if (listed) {
      while (c < PERS_CHANNELS && channel_rx_code(channels[c]) != 0) c++;
      listed = c > 0;
      total += c;
    }
    mode_channels[m] = c;
    for (; c < PERS_CHANNELS && named_mode == 0; c++) {
      if (channels[c].bytes[PCH_NAME] != 0) {
        named_mode = m + 1;
        named_channel = c + 1;
      }
    }
  }
  if (total > CHECK_MAX_CHANNELS) {
    std::snprintf(message, size, "%d channels in the file; the radio holds at most %d", total,
                  CHECK_MAX_CHANNELS);
    return 0;
  }
  if (named_mode != 0) {
    std::snprintf(message, size, "Mode %d channel %d has a name but no channel", named_mode,
                  named_channel);
    return 0;
  }
  if (size > 0) message[0] = '\0';
  return 1;
}
