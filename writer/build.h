// Personality file -> radio image: the writer's builders, the checks made
// before building, and the comparison of a radio with the file.
//
// Everything works on caller-passed buffers and one BuildContext, so one
// process can build any number of images; one build_image call gives what
// one run of the writer program builds. No function here shows anything:
// refusals come back as text in the context.
#pragma once

#include <cstddef>
#include <cstdint>

struct RadioImage;
struct PersonalityFile;

#include "data/check.h"

enum {
  BUILD_MAX_RECORDS = CHECK_MAX_CHANNELS,   // channel records that fit between 2320 and 4095
  BUILD_MESSAGE_SIZE = CHECK_MESSAGE_SIZE,  // refusal text, fits one message box line
};

// Working state of one build.
struct BuildContext {
  int reference_index;       // synthesizer reference step index 0..2 (0.005, 0.00625, 0.0125 MHz)
  int channel_name_counter;  // next channel name number; 1 when a build starts
  char message[BUILD_MESSAGE_SIZE];  // why build_check_personality refused; empty otherwise
};

// Sets the context to the state of a fresh program run: reference index 0,
// channel name counter 1, no message.
void build_context_init(BuildContext& ctx);

// The checks made before anything is built (personality_check): 1 when the
// personality can be built, else 0 with the reason in ctx.message.
int build_check_personality(const PersonalityFile& file, BuildContext& ctx);

// The whole build: initialises ctx, runs build_check_personality, then
// build_option_data, build_channel_data and build_name_data into image.
// image must already hold what the radio gave (byte 0 and the tracking data
// 6111..6142) and zeros elsewhere (build_over_read builds over a radio's
// memory). Changes the defaults the builders set in file (never saved by
// the writer). Returns 1 when built; 0 when refused, with ctx.message set
// and image untouched.
int build_image(PersonalityFile& file, RadioImage& image, int pst_set, BuildContext& ctx);

// build_image for a write of only what changed, over the memory `read` the
// radio was just read as: the header, the options and name blocks are
// built as over zeros (each of their bytes the file's, the radio's byte 0
// and tracking data apart, as build_image takes them), and outside them
// what the build does not set stays as read (unused bytes, the records no
// mode lists). carried[6144] gets per byte the bits of `image` taken over
// from `read`; every other bit is the file's. They are found from the build
// itself: the file is built again over `read` with those bytes flipped (the
// tracking data on its own, since the channels' levels are counted from
// it), and a bit that follows its base both times is carried over. Returns
// 0 when the file does not build (ctx.message says why; image untouched).
int build_over_read(PersonalityFile& file, const RadioImage& read, int pst_set, RadioImage& image,
                    uint8_t* carried, BuildContext& ctx);

// Option header, mode count and mode header entries (image 0..140).
// pst_set is non-zero when TQ_PST is set to a non-empty text; it changes the
// key map of four-key radios only. Sets power-up mode (1 on four-key radios,
// 0 becomes 1) and power-up channel (0 becomes 1) in file first.
void build_option_data(PersonalityFile& file, RadioImage& image, int pst_set);

// Options block 2048..2319 and the channel records from 2320 on. Sets the
// emergency mode (1 on four-key radios), the DTMF mode bits (bit 0 only on
// four-key radios) and the tone D defaults in file first. Uses the tracking
// data in image for the channel levels. Expects at most BUILD_MAX_RECORDS
// channels (build_check_personality).
void build_channel_data(PersonalityFile& file, RadioImage& image, BuildContext& ctx);

// Name block 4096..6143: name table, DTMF constants and timing, phone
// numbers, serial text, checksum (which covers the tracking data as it is).
// Expects no channel name without a channel (build_check_personality).
void build_name_data(const PersonalityFile& file, RadioImage& image);

// build_name_data of a checked personality: only the first mode_channels[m]
// slots of mode m are looked at for channel names (the checks found no name
// after them).
void build_name_data(const PersonalityFile& file, RadioImage& image, const int* mode_channels);

// Mode table bytes 0..2 of every existing mode and its channel records.
void fill_mode_table(const PersonalityFile& file, RadioImage& image, BuildContext& ctx);

// One 24-byte channel record at image offset record_offset (2320..4072)
// from file channel `channel` (0..63) of mode `mode` (0..7).
void build_channel_record(const PersonalityFile& file, RadioImage& image, int record_offset,
                          int mode, int channel, BuildContext& ctx);

// The 24-bit guard word of a digital code (octal digits read as decimal,
// e.g. 23 for 023), found by main code or by one of its other codes; with
// use_partner the word of the row's partner. 0 when no row holds the code.
uint32_t lookup_guard_word(int code, int use_partner);

// The levels a channel gets from the tracking data of `image` at transmit
// frequency `tx_mhz` (0: receive only) and receive frequency `rx_mhz` on
// `range`: the interpolated values on the tracking data's scale, before they
// are rounded into the record (modulation before its guard's scaling).
struct ChannelLevelValues {
  int talkaround;     // the 800 MHz talkaround points were used
  double high_power;  // 0 on a receive-only channel
  double low_power;
  double modulation;
  double squelch_open;  // 0 without a receive frequency
};
ChannelLevelValues build_channel_levels(const RadioImage& image, int range, double tx_mhz,
                                        double rx_mhz);

// Key map of the option header: bits 4-0 of image bytes 1..32 (bits 7-5
// kept): the sixteen-key map when the model of radio_type
// (radio_model_as_built) has 16 keys, else the four-key map; pst_set as for
// build_option_data.
void build_key_map(RadioImage& image, int radio_type, int pst_set);

// The 4-byte KO Star ID word of a 14-bit id in form 0 or 1, check code
// included, into out[0..3].
void build_ko_star_word(unsigned id, int form, uint8_t out[4]);

// The 6-bit check code of a KO Star word out of bytes 0..3 (bits 0-5 of
// byte 3 and bits 7-4 of byte 0 are not part of the code).
uint8_t build_ko_star_check_code(const uint8_t word[4]);

// Radio check before a write, on the image as the prepare transfer left it
// (byte 0 and the tracking data) against the file.
enum {
  BUILD_RADIO_NO_TRACKING = 0,  // the nine level points are all zero: refuse
  BUILD_RADIO_MATCHES = 1,      // same type and range: go on
  BUILD_RADIO_OTHER_TYPE = 2,   // ask; yes passes without a range question
  BUILD_RADIO_OTHER_RANGE = 3,  // same type, other range: ask
};

// Texts shown for the results above (the questions take 'Y' or 'y').
extern const char BUILD_TEXT_NO_TRACKING[];  // "The radio must have Tracking Data"
extern const char BUILD_TEXT_OTHER_TYPE[];   // "Incorrect Radio Type - Press 'Y' to Overwrite"
extern const char BUILD_TEXT_OTHER_RANGE[];  // "Incorrect Frequency Range - Press 'Y' to Overwrite"

// 1 when at least one of image bytes 6112, 6114, 6116, 6117, 6119, 6121,
// 6127, 6128, 6129 is non-zero.
int build_has_tracking_data(const RadioImage& image);

// One of BUILD_RADIO_*: tracking data first, then the type (high nibble of
// byte 0 minus 1 against file byte 11750), then the range (low nibble
// against file byte 11749).
int build_radio_check(const RadioImage& image, const PersonalityFile& file);
