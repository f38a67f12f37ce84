#include "data/personality.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

unsigned word_at(const uint8_t *p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

void put_word_at(uint8_t *p, unsigned value) {
  p[0] = uint8_t(value & 0xFFu);
  p[1] = uint8_t((value >> 8) & 0xFFu);
}

int copy_text(const uint8_t *field, int max, char *out) {
  int n = 0;
  while (n < max && field[n] != 0) {
    out[n] = char(field[n]);
    ++n;
  }
  out[n] = 0;
  return n;
}

void put_text(uint8_t *field, int size, int max, const char *text) {
  std::memset(field, 0, size_t(size));
  for (int n = 0; n < max && text[n] != 0; ++n) field[n] = uint8_t(text[n]);
}

}  // namespace

unsigned channel_tx_code(const PersonalityChannel &ch) { return word_at(ch.bytes + PCH_TX_CODE); }
unsigned channel_rx_code(const PersonalityChannel &ch) { return word_at(ch.bytes + PCH_RX_CODE); }
void channel_set_tx_code(PersonalityChannel &ch, unsigned code) { put_word_at(ch.bytes + PCH_TX_CODE, code); }
void channel_set_rx_code(PersonalityChannel &ch, unsigned code) { put_word_at(ch.bytes + PCH_RX_CODE, code); }

unsigned channel_tx_guard_value(const PersonalityChannel &ch) {
  return word_at(ch.bytes + PCH_TX_GUARD) & PCH_GUARD_VALUE_MASK;
}
unsigned channel_rx_guard_value(const PersonalityChannel &ch) {
  return word_at(ch.bytes + PCH_RX_GUARD) & PCH_GUARD_VALUE_MASK;
}

void channel_set_tx_guard_value(PersonalityChannel &ch, unsigned value) {
  unsigned word = word_at(ch.bytes + PCH_TX_GUARD);
  put_word_at(ch.bytes + PCH_TX_GUARD, (word & ~unsigned(PCH_GUARD_VALUE_MASK)) | (value & PCH_GUARD_VALUE_MASK));
}
void channel_set_rx_guard_value(PersonalityChannel &ch, unsigned value) {
  unsigned word = word_at(ch.bytes + PCH_RX_GUARD);
  put_word_at(ch.bytes + PCH_RX_GUARD, (word & ~unsigned(PCH_GUARD_VALUE_MASK)) | (value & PCH_GUARD_VALUE_MASK));
}

int channel_tx_guard_kind(const PersonalityChannel &ch) { return int(bits_get(ch.bytes, PCH_TX_KIND)); }
int channel_rx_guard_kind(const PersonalityChannel &ch) { return int(bits_get(ch.bytes, PCH_RX_KIND)); }
void channel_set_tx_guard_kind(PersonalityChannel &ch, int kind) { bits_put(ch.bytes, PCH_TX_KIND, unsigned(kind)); }
void channel_set_rx_guard_kind(PersonalityChannel &ch, int kind) { bits_put(ch.bytes, PCH_RX_KIND, unsigned(kind)); }

unsigned channel_bits(const PersonalityChannel &ch, const BitField &field) { return bits_get(ch.bytes, field); }
void channel_set_bits(PersonalityChannel &ch, const BitField &field, unsigned value) {
  bits_put(ch.bytes, field, value);
}

unsigned channel_cct(const PersonalityChannel &ch) { return word_at(ch.bytes + PCH_CCT); }
void channel_set_cct(PersonalityChannel &ch, unsigned value) { put_word_at(ch.bytes + PCH_CCT, value); }
unsigned channel_key(const PersonalityChannel &ch) { return ch.bytes[PCH_KEY]; }
void channel_set_key(PersonalityChannel &ch, unsigned value) { ch.bytes[PCH_KEY] = uint8_t(value & 0xFFu); }
unsigned channel_ta(const PersonalityChannel &ch) { return ch.bytes[PCH_TA]; }
void channel_set_ta(PersonalityChannel &ch, unsigned value) { ch.bytes[PCH_TA] = uint8_t(value & 0xFFu); }
unsigned channel_ra(const PersonalityChannel &ch) { return ch.bytes[PCH_RA]; }
void channel_set_ra(PersonalityChannel &ch, unsigned value) { ch.bytes[PCH_RA] = uint8_t(value & 0xFFu); }

int channel_name(const PersonalityChannel &ch, char *out) { return copy_text(ch.bytes + PCH_NAME, PCH_NAME_MAX, out); }
void channel_set_name(PersonalityChannel &ch, const char *name) {
  put_text(ch.bytes + PCH_NAME, PCH_NAME_SIZE, PCH_NAME_MAX, name);
}

const uint8_t *personality_bytes(const PersonalityFile &pf) { return reinterpret_cast<const uint8_t *>(&pf); }
uint8_t *personality_bytes(PersonalityFile &pf) { return reinterpret_cast<uint8_t *>(&pf); }

void personality_clear(PersonalityFile &pf) { std::memset(&pf, 0, sizeof pf); }

unsigned personality_byte(const PersonalityFile &pf, int offset) { return personality_bytes(pf)[offset]; }
void personality_set_byte(PersonalityFile &pf, int offset, unsigned value) {
  personality_bytes(pf)[offset] = uint8_t(value & 0xFFu);
}
unsigned personality_word(const PersonalityFile &pf, int offset) { return word_at(personality_bytes(pf) + offset); }
void personality_set_word(PersonalityFile &pf, int offset, unsigned value) {
  put_word_at(personality_bytes(pf) + offset, value);
}
unsigned personality_bits(const PersonalityFile &pf, const BitField &field) {
  return bits_get(personality_bytes(pf), field);
}
void personality_set_bits(PersonalityFile &pf, const BitField &field, unsigned value) {
  bits_put(personality_bytes(pf), field, value);
}

int personality_mode_bit(const PersonalityFile &pf, int offset, int mode) {
  if (mode < 1 || mode > PERS_MODES) return 0;
  return (personality_bytes(pf)[offset] >> (mode - 1)) & 1;
}
void personality_set_mode_bit(PersonalityFile &pf, int offset, int mode, int set) {
  if (mode < 1 || mode > PERS_MODES) return;
  bits_put(personality_bytes(pf), BitField{uint16_t(offset), uint8_t(mode - 1), 1}, set ? 1u : 0u);
}

unsigned personality_tone(const PersonalityFile &pf, int group, int k) {
  return personality_word(pf, (group == 2 ? PF_GROUP2_TONES : PF_GROUP1_TONES) + 2 * (k & 3));
}
void personality_set_tone(PersonalityFile &pf, int group, int k, unsigned tenths) {
  personality_set_word(pf, (group == 2 ? PF_GROUP2_TONES : PF_GROUP1_TONES) + 2 * (k & 3), tenths);
}

int personality_text(const PersonalityFile &pf, const PfText &field, char *out) {
  return copy_text(personality_bytes(pf) + field.offset, field.max, out);
}
void personality_set_text(PersonalityFile &pf, const PfText &field, const char *text) {
  put_text(personality_bytes(pf) + field.offset, field.size, field.max, text);
}

int personality_is_system(const PersonalityFile &pf) { return int(personality_bits(pf, PF_SYSTEM_RADIO)); }
int personality_range(const PersonalityFile &pf) { return int(personality_byte(pf, PF_RANGE)); }

PersonalityChannel *personality_channel(PersonalityFile &pf, int mode, int channel) {
  if (mode < 1 || mode > PERS_MODES || channel < 1 || channel > PERS_CHANNELS) return nullptr;
  return &pf.modes[mode - 1].channels[channel - 1];
}
const PersonalityChannel *personality_channel(const PersonalityFile &pf, int mode, int channel) {
  if (mode < 1 || mode > PERS_MODES || channel < 1 || channel > PERS_CHANNELS) return nullptr;
  return &pf.modes[mode - 1].channels[channel - 1];
}

int personality_channel_count(const PersonalityFile &pf, int mode) {
  if (mode < 1 || mode > PERS_MODES) return 0;
  int n = 0;
  while (n < PERS_CHANNELS && channel_rx_code(pf.modes[mode - 1].channels[n]) != 0) ++n;
  return n;
}

int personality_mode_count(const PersonalityFile &pf) {
  int m = 0;
  while (m < PERS_MODES && channel_rx_code(pf.modes[m].channels[0]) != 0) ++m;
  return m;
}

int personality_total_channels(const PersonalityFile &pf) {
  int total = 0;
  int modes = personality_mode_count(pf);
  for (int m = 1; m <= modes; ++m) total += personality_channel_count(pf, m);
  return total;
}

int personality_load(const char *path, PersonalityFile &pf, long *bytes_read) {
  personality_clear(pf);
  if (bytes_read) *bytes_read = 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint8_t *p = personality_bytes(pf);
  size_t got = 0;
  while (got < sizeof pf) {
    ssize_t n = read(fd, p + got, sizeof pf - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      personality_clear(pf);
      errno = saved;
      return 0;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  if (bytes_read) *bytes_read = long(got);
  return 1;
}

int personality_store(const char *path, const PersonalityFile &pf) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return 0;
  const uint8_t *p = personality_bytes(pf);
  size_t put = 0;
  while (put < sizeof pf) {
    ssize_t n = write(fd, p + put, sizeof pf - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      close(fd);
      errno = saved;
      return 0;
    }
    put += size_t(n);
  }
  if (close(fd) != 0) return 0;
  return 1;
}

const char *const RADIO_TYPE_NAMES[RADIO_TYPE_COUNT] = {"LOM Scan (4 Key)", "LOM System (16 Key)",
                                                        "RXN Scan (4 Key)", "RXN System (16 Key)"};
