// The channels as the Reconfigure screen ("Channel Data Screen") edits them:
// the work table, its decoding from an image and the re-encoding of one
// record, the five levels and their limits, and the rules of a channel row
// (which row a key moves the cursor to). The screen itself, reconfigure_screen,
// is declared with the other service screens in maint/maint.h.
#pragma once

#include <cstdint>

struct RadioImage;

enum {
  RECON_MODES = 8,         // modes in the work table
  RECON_CHANNELS = 64,     // channels per mode in the work table
  RECON_ROWS = 8,          // channel rows on one page
  RECON_RECORD_SIZE = 24,  // bytes of an image channel record
};

// One channel as the screen edits it.
struct ChannelWork {
  double transmit;         // MHz; 0 = receive only
  double receive;          // MHz; 0 = no channel
  uint8_t high;            // 0 or 1: record byte 16 bit 6
  uint16_t high_power;     // 0-255: record byte 15
  uint16_t low_power;      // 0-255: record byte 14
  uint16_t modulation;     // 0-31: record byte 13 bits 4-0
  uint16_t squelch_open;   // 0-255: record byte 11
  uint16_t squelch_close;  // 0-15: record byte 12 bits 3-0
  uint8_t written;         // 1 once written with F5 during this screen
};

typedef ChannelWork ReconTable[RECON_MODES][RECON_CHANNELS];

// The columns of a channel row, left to right.
enum ReconColumn {
  RECON_COL_CHANNEL,
  RECON_COL_TRANSMIT,
  RECON_COL_RECEIVE,
  RECON_COL_HIGH,
  RECON_COL_HIGH_POWER,  // the first of the five level columns
  RECON_COL_LOW_POWER,
  RECON_COL_MODULATION,
  RECON_COL_SQUELCH_OPEN,
  RECON_COL_SQUELCH_CLOSE,  // the last level column
  RECON_COL_MARKER,
};
constexpr int RECON_COLUMNS_PER_ROW = RECON_COL_MARKER + 1;

// The five levels of a channel, in the order of their columns.
enum { RECON_LEVELS = 5 };
static_assert(RECON_COL_SQUELCH_CLOSE - RECON_COL_HIGH_POWER + 1 == RECON_LEVELS,
              "one column per level");

// A level as two hex digits ("00"-"FF"), in a static buffer that the next
// call overwrites. `level` is 0 to RECON_LEVELS - 1.
const char* reconfigure_level_text(const ChannelWork& work, int level);

// What is shown for `text` typed into level column `level`: nullptr when it
// is a hex number the level takes, otherwise the column's own message
// ("TX high power level is out of range  00-FF", ...).
const char* reconfigure_level_refusal(int level, const char* text);

// Takes a level text back into `work`; a text the level does not take keeps
// the value it had.
void reconfigure_store_level(ChannelWork& work, int level, const char* text);

// The row (0 to RECON_ROWS - 1) the cursor reaches when `key` leaves column
// `column` of row `row`, or -1 when it stays in the row or reaches the mode
// field. Rows wrap round on a four-key radio; on a sixteen-key radio they
// wrap through the mode field instead.
int reconfigure_row_move(int column, int row, int key, bool sixteen_key);

// The row the cursor reaches when `key` leaves the mode field, or -1 when it
// stays there.
int reconfigure_mode_move(int key);

// Image offset of the record of `channel` (0-63) of `mode` (0-7) through the
// image's mode table, or -1 when the mode table does not place a whole record
// there inside the channel area (2320-4095).
int reconfigure_record_offset(const RadioImage& image, int mode, int channel);

// Clears `table` and fills it from every channel of every mode of the image's
// mode table (modes in order while the count is non-zero). 1 when every
// channel decodes inside the band limits of the image's frequency range; 0
// (corrupted data) for a range above 10, a mode of more than 64 channels or
// reaching outside the channel area, a reference index of 3, or a frequency
// that is neither 0 nor inside the band. An image without modes gives 1 and
// an empty table.
int reconfigure_decode(const RadioImage& image, ReconTable& table);

// Re-encodes the 24-byte `record` in place from `work` for frequency range
// `range` (0-10): dividers and reference indexes (transmit only when both
// frequencies are above 0, receive when it is above 0), the high flag and the
// five levels; every other bit stays; byte 23 becomes the checksum of bytes
// 0-22.
void reconfigure_encode_record(uint8_t* record, int range, const ChannelWork& work);

// Band limits (MHz, inclusive) of frequency range `range`; 0 for a range
// above 10.
int reconfigure_band_limits(int range, double* lower, double* upper);
