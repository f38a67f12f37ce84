// The history row's columns and the values it takes from a radio.
#include "backup/history_row.h"

#include <cstdio>
#include <ctime>

#include <openssl/rand.h>

#include "backup/backup.h"
#include "data/encoding.h"
#include "data/image.h"

const HistoryColumn HISTORY_COLUMNS[] = {
    {"time", &HistoryRow::time, 1},
    {"program", &HistoryRow::program, 1},
    {"operation", &HistoryRow::operation, 1},
    {"port", &HistoryRow::port, 0},
    {"serial", &HistoryRow::serial, 0},
    {"radio_type", &HistoryRow::radio_type, 0},
    {"freq_range", &HistoryRow::freq_range, 0},
    {"sha256_before", &HistoryRow::sha256_before, 0},
    {"sha256_after", &HistoryRow::sha256_after, 0},
    {"backup", &HistoryRow::backup, 0},
    {"source", &HistoryRow::source, 0},
    {"outcome", &HistoryRow::outcome, 1},
    {"radio_state", &HistoryRow::radio_state, 0},
    {"uid", &HistoryRow::uid, 0},
    {"changes", &HistoryRow::changes, 0},
};
const int HISTORY_COLUMN_COUNT = sizeof HISTORY_COLUMNS / sizeof HISTORY_COLUMNS[0];

namespace {
const char* const RADIO_TYPE_NAMES[4] = {"LOM scan", "LOM system", "RXN scan", "RXN system"};
}

std::string history_time_text(int64_t seconds_since_epoch) {
  const time_t when = static_cast<time_t>(seconds_since_epoch);
  struct tm utc;
  char text[32] = "";
  if (gmtime_r(&when, &utc) != nullptr) strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string history_new_uid() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
  char hex[2 * sizeof bytes + 1];
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  return hex;
}

void history_describe_radio(const uint8_t* image, HistoryRow* row) {
  char serial[4 * BACKUP_SERIAL_SIZE + 1];
  backup_serial_text(image, serial, sizeof serial);
  row->serial = serial;
  const int type = image_radio_type(image[IMAGE_TYPE_RANGE]);
  const int range = image_frequency_range(image[IMAGE_TYPE_RANGE]);
  char text[64];
  if (type >= 0 && type < 4)
    row->radio_type = RADIO_TYPE_NAMES[type];
  else {
    std::snprintf(text, sizeof text, "unknown (type/range byte %02X)", image[IMAGE_TYPE_RANGE]);
    row->radio_type = text;
  }
  if (freq_range_valid(range)) {
    std::snprintf(text, sizeof text, "%d: %s %s MHz", range, FREQ_RANGES[range].band,
                  FREQ_RANGES[range].text);
    row->freq_range = text;
  } else {
    std::snprintf(text, sizeof text, "unknown (%d)", range);
    row->freq_range = text;
  }
}
