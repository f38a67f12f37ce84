// The Calibration screen: replaces a radio's personality with a calibration
// personality (one mode, channels at the low, middle and high point of the
// band carrying the tracking data's levels).
#pragma once

#include <cstdint>

struct Window;
struct RadioImage;

enum {
  CALIBRATION_ROWS_MAX = 6,  // channels on range 10 (three elsewhere)
  CALIBRATION_FIRST_RECORD = 2320,
};

// One calibration channel: frequencies and its five levels as two-digit
// hexadecimal texts.
struct CalibrationRow {
  double tx_mhz;          // transmit frequency, MHz
  double rx_mhz;          // receive frequency, MHz
  char high_power[3];     // transmit high-power level
  char low_power[3];      // transmit low-power level
  char modulation[3];     // transmit modulation level, at most 1F
  char squelch_open[3];   // squelch opening level
  char squelch_close[3];  // squelch closing offset, always "05"
};

extern CalibrationRow calibration_table[CALIBRATION_ROWS_MAX];
extern int calibration_rows;  // rows filled by calibration_fill_table

// 1 to go on, 0 to stop. Refuses a radio without tracking data ("The radio
// must have Tracking Data"); a type/range byte that names no radio type or
// range leads through calibration_setup; otherwise maint_freq_range is
// taken from the byte.
int calibration_check_radio();

// "Personality corrupted - cannot determine radio type", then the setup
// form for the radio type and range; sets the type/range byte of
// maint_image and the working codes. 1 to go on, 0 on F2/F10.
int calibration_setup();

// Field handlers of the setup form.
int calibration_type_handler(Window* window, void* value, char* edit, int key, int index);
int calibration_range_handler(Window* window, void* value, char* edit, int key, int index);

// The rows of maint_freq_range (three; six on range 10) with the levels of
// the tracking data in maint_image.
void calibration_fill_table();

// Builds the whole calibration personality in maint_image around its
// type/range byte and tracking data (everything else must be zero) from the
// filled table.
void build_calibration_personality();

// Channel record `channel` (0-5) from row `channel` of the table into the 24
// bytes at `record`.
void build_calibration_channel(uint8_t* record, int channel);

// Writes the whole of maint_image: handshake, the radio's memory read for
// its backup, then only the frames that differ from it and the read-back of
// what that read does not prove (without a backup: all 192 frames and the
// whole memory read back), "G9"; the port is closed in every case. 1 when
// the radio holds the image, proved, 0 otherwise (its message shown).
int calibration_write();
