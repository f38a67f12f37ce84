// One value of a channel line under the text form's rules: how each key of
// the channel table is shown, and the one check every way in makes (the
// import of a text, a cell typed into the editor, a cell of a channel
// table). Messages name the value as `shown` gives it ("mode 2 channel 3:
// tx = 150.0031") and say what is allowed.
#pragma once

#include <string>

#include "data/personality.h"
#include "text/layout.h"

// A frequency in MHz for `range` (0..10): 1 and its code, or 0 with the
// message: 0 MHz for a receive frequency, off the range's raster, outside
// the band, or not on the synthesizer's steps. 0 MHz transmit is code 0.
int text_frequency_value(int range, double mhz, int transmit, const std::string& shown,
                         unsigned* code, std::string* error);

// A guard as the text writes it ("None", "023", "I023", "100.0"; an empty
// text is none): 1 with its kind and value, or 0 with the message.
int text_guard_value(int range, const std::string& text, int transmit, const std::string& shown,
                     int* kind, unsigned* value, std::string* error);

// The frequencies the radio makes nearest to `mhz` on `range`: up to `max`
// MHz values, nearest first, each in band and on the synthesizer's steps.
// Returns how many.
int text_frequency_nearest(int range, double mhz, int transmit, double* out, int max);

// A frequency code as the text shows it: MHz with five decimals ("150.00000").
std::string text_frequency_text(int range, unsigned code);

// The text of `key` (a ChannelKey but CK_CH) of channel `ch` as a person
// types it: frequencies in MHz ("150.00000", "" for no transmit
// frequency), guards as text_guard_text, flags "Y"/"N", numbers, ta and ra
// as two hexadecimal digits, the name as it stands.
std::string text_channel_cell(const PersonalityChannel& ch, int range, int key);

// Stores the typed `text` for `key` into `ch` under the text form's rules
// (a frequency in MHz, empty for no transmit frequency; a guard; a flag as
// Y/N, true/false, yes/no or 1/0; cct and key as numbers; ta and ra as two
// hexadecimal digits; a name of shown characters). 1, or 0 with the message
// (then `ch` is unchanged). `shown` names the value for the message
// ("mode 1 channel 3: tx"); empty, the message begins with the value.
int text_channel_set(PersonalityChannel& ch, int range, int key, const char* text,
                     const std::string& shown, std::string* error);

// What `key` takes, for help lines and lists: "136 to 160 MHz in steps of
// 5 kHz", "Y or N", "0 to 315 in steps of 5", ...
std::string text_channel_rule(int range, int key);

// What each channel key means, one line ("tone or code sent", ...).
const char* text_channel_meaning(int key);
