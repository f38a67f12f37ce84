// The history row's columns, its hash and the values it takes from a radio.
#include "backup/history_row.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include <openssl/rand.h>

#include "backup/backup.h"
#include "backup/digest.h"
#include "backup/history_store.h"
#include "data/encoding.h"
#include "data/image.h"
#include "data/radio_model.h"

#ifndef TQ_VERSION
#define TQ_VERSION "unknown"
#endif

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
    {"serial_after", &HistoryRow::serial_after, 0},
    {"before_check", &HistoryRow::before_check, 0},
    {"login", &HistoryRow::login, 0},
    {"host", &HistoryRow::host, 0},
    {"version", &HistoryRow::version, 0},
    {"prev_hash", &HistoryRow::prev_hash, 0},
    {"hash", &HistoryRow::hash, 0},
};
const int HISTORY_COLUMN_COUNT = sizeof HISTORY_COLUMNS / sizeof HISTORY_COLUMNS[0];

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

std::string history_row_hash(const HistoryRow& row) {
  std::string text;
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    const std::string& value = row.*HISTORY_COLUMNS[i].field;
    if (HISTORY_COLUMNS[i].field == &HistoryRow::hash || value.empty()) continue;
    text += HISTORY_COLUMNS[i].name;
    text += '=';
    for (char c : value) {
      if (c == '\\' || c == '\n') text += '\\';
      text += c == '\n' ? 'n' : c;
    }
    text += '\n';
  }
  char hex[DIGEST_HEX_SIZE];
  digest_sha256_hex(reinterpret_cast<const uint8_t*>(text.data()), text.size(), hex);
  return hex;
}

std::string history_serial_text(const uint8_t* image) {
  char serial[4 * IMAGE_SERIAL_NUMBER_SIZE + 1];
  backup_serial_text(image, serial, sizeof serial);
  return serial;
}

void history_describe_radio(const uint8_t* image, HistoryRow* row) {
  row->serial = history_serial_text(image);
  const int type = image_radio_type(image[IMAGE_TYPE_RANGE]);
  const int range = image_frequency_range(image[IMAGE_TYPE_RANGE]);
  char text[128];
  if (const RadioModel* model = radio_model(type))
    row->radio_type = model->short_name;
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
  const ImageCheck check = image_check(*reinterpret_cast<const RadioImage*>(image));
  if (check.fails == 0) {
    row->before_check = HISTORY_CHECKS_HOLD;
  } else {
    image_check_text(check, text, sizeof text);
    row->before_check = std::string("fail in: ") + text;
  }
}

void history_describe_bench(HistoryRow* row) {
  char buffer[4096];
  struct passwd entry;
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    row->login = found->pw_name;
  else
    row->login = std::to_string(static_cast<long>(geteuid()));
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) row->host = host;
  row->version = TQ_VERSION;
}

std::string history_table_sql(const char* id) {
  std::string sql = std::string("CREATE TABLE IF NOT EXISTS operations (id ") + id;
  for (int i = 0; i < HISTORY_COLUMN_COUNT; ++i) {
    sql += ", ";
    sql += HISTORY_COLUMNS[i].name;
    sql += HISTORY_COLUMNS[i].required ? " TEXT NOT NULL" : " TEXT";
  }
  return sql + ");";
}
