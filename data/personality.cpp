#include "data/personality.h"

#include <cerrno>
#include <cstring>

#include "platform/store.h"

namespace {

// `out` needs max + 1 bytes: a field with no NUL in its first `max` bytes puts the terminator at
// out[max].
int copy_text(const uint8_t* field, int max, char* out) {
  int n = 0;
  while (n < max && field[n] != 0) {
    out[n] = char(field[n]);
    ++n;
  }
  out[n] = 0;
  return n;
}

}  // namespace

int channel_name(const PersonalityChannel& ch, char* out) {
  return copy_text(ch.bytes + PCH_NAME, PCH_NAME_MAX, out);
}

void personality_clear(PersonalityFile& pf) { std::memset(&pf, 0, sizeof pf); }

int personality_text(const PersonalityFile& pf, const PfText& field, char* out) {
  return copy_text(personality_bytes(pf) + field.offset, field.max, out);
}

int personality_channel_count(const PersonalityFile& pf, int mode) {
  if (mode < 1 || mode > PERS_MODES) return 0;
  // The bound is tested first, so a full mode stops at 64 without reading a 65th record.
  int n = 0;
  while (n < PERS_CHANNELS && channel_rx_code(pf.modes[mode - 1].channels[n]) != 0) ++n;
  return n;
}

int personality_mode_count(const PersonalityFile& pf) {
  // A gap hides later modes: with modes 1, 2 and 4 filled, the count is 2.
  int m = 0;
  while (m < PERS_MODES && channel_rx_code(pf.modes[m].channels[0]) != 0) ++m;
  return m;
}

int personality_total_channels(const PersonalityFile& pf) {
  int total = 0;
  int modes = personality_mode_count(pf);
  for (int m = 1; m <= modes; ++m) total += personality_channel_count(pf, m);
  return total;
}

int personality_load(const char* path, PersonalityFile& pf, long* bytes_read) {
  personality_clear(pf);
  if (bytes_read) *bytes_read = 0;
  size_t got = 0;
  const int read = store_read_start(path, personality_bytes(pf), sizeof pf, &got);
  if (read == 0) return 0;
  if (read < 0) {
    // Clearing drops whatever the failed read left in `pf`; errno is saved around it so the caller
    // sees the read's error.
    int saved = errno;
    personality_clear(pf);
    errno = saved;
    return 0;
  }
  if (bytes_read) *bytes_read = long(got);
  return 1;
}

int personality_store(const char* path, const PersonalityFile& pf) {
  return store_write_in_place(path, personality_bytes(pf), sizeof pf);
}
