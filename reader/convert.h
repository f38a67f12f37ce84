// Radio image -> personality file conversion (the reader's half of the data
// path). Every step works on the buffers named by a ConvertContext, so one
// process can convert any number of images; convert_image runs the steps in
// the order radread runs them.
//
// Any 6144-byte image converts: counts, offsets and name numbers that point
// outside the image read zero bytes there, and values too wide for their
// file field keep their low bits. Nothing is checked or rejected.
#pragma once

#include <cstdint>

struct RadioImage;
struct PersonalityFile;

struct ConvertContext {
  const RadioImage* image;      // input, read only
  PersonalityFile* file;        // output; zero-filled before the first step
  double raster_step;           // MHz per file frequency code (set_raster)
  double raster_base;           // MHz of file frequency code 0 (set_raster)
  double raster_codes_per_mhz;  // 1 / raster_step, 0 without a raster (set_raster)
  int channels;                 // channels converted so far by convert_modes
};

// Called before each conversion stage with its status text ("Converting
// options", "Converting modes", "Converting channels", "Recovering named
// data"); user is passed through unchanged.
typedef void (*ConvertStatusHook)(const char* status, void* user);

// Points the context at image and file and clears its working state. Does not
// touch the file's bytes.
void convert_begin(ConvertContext& context, const RadioImage& image, PersonalityFile& file);

// Zero-fills file and runs the whole conversion of image into it: header
// options, raster, general options, modes and channels, mode option bits,
// Type 99 tones, TQ options, named data. revision_text is the radio's
// software revision from the link's type check (may be null or empty).
// status (may be null) is called before each of the four stages.
void convert_image(const RadioImage& image, const char* revision_text, PersonalityFile& file,
                   ConvertContext& context, ConvertStatusHook status = nullptr,
                   void* user = nullptr);

// Radio type, frequency range, software revision (first three characters of
// revision_text), power-up mode and channel, minimum volume, and the option
// flags kept in the option header.
void convert_header_options(ConvertContext& context, const char* revision_text);

// Scan flags, delays, emergency mode and channel, radio-wide home mode and the
// KO Star ID from the general options.
void convert_general_options(ConvertContext& context);

// Per-mode option bits, home and priority channels of all eight mode table
// entries.
void convert_mode_options(ConvertContext& context);

// Type 99 tones of both groups, in tenths of a hertz.
void convert_tones(ConvertContext& context);

// The eight cue bytes and the additional data delay (ms).
void convert_tq_options(ConvertContext& context);

// DTMF timing, phone numbers, last programmed date and serial number.
void convert_named_data(ConvertContext& context);

// Frequency raster (step and base) of the frequency range already taken from
// image byte 0 by convert_header_options.
void set_raster(ConvertContext& context);

// The mode walk: mode names, DTMF per-mode bits and every channel of every
// mode in the mode table (at most 64 a mode); sets the file's channel count.
// A mode's name is the one its mode header entry numbers (none for number
// 0) when that entry carries the mode's own number; otherwise the name comes
// by position, name table entry i + 1 for mode index i.
void convert_modes(ConvertContext& context);

// One 24-byte image channel record into channel `channel` (0 to 63) of mode
// `mode` (0 to 7) of the file; other numbers change nothing. The same holds
// for the two guard decoders.
void convert_channel(ConvertContext& context, const uint8_t* record, int mode, int channel);

// Transmit channel guard (record bytes 8 to 10 and 22) into the file channel:
// guard value bits 0-11 and the transmit guard kind.
void decode_transmit_guard(ConvertContext& context, const uint8_t* record, int mode, int channel);

// Receive channel guard (record bytes 5 to 7 and 21) into the file channel:
// guard value bits 0-11 and the receive guard kind. Digital words are looked
// up with guard_code_of_word (data/guard_table.h): the partner code on the
// transmit side and on ranges 2 to 10, the row's own code on ranges 0 and 1.
void decode_receive_guard(ConvertContext& context, const uint8_t* record, int mode, int channel);
