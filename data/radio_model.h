// The radio models: one row each, read by every layer that names a radio's
// type or decides something by it. A model's code is the personality file's
// radio type and the radio's type/range byte's high nibble less one.
#pragma once

#include <cstdint>
#include <iterator>

struct RadioModel {
  int code;                // the file's radio type; the type nibble is code + 1
  const char* name;        // as the report, the text form and radfleet give it
  const char* short_name;  // as the service history keeps it
  const char* menu_text;   // the service program's type fields (RADIO_MODEL_MENU_WIDTH)
  const char* setup_text;  // the calibration set-up's choice (at most RADIO_MODEL_SETUP_WIDTH)
  int keys;                // keys of the keypad: 4 or 16 (the key map the writer builds)
  int system;              // 1: a system radio (several modes, a mode key), 0: a scan radio
  int rxn;                 // 1: an RXN model (type bit 1), 0: a LOM model
};

inline constexpr RadioModel RADIO_MODELS[] = {
    {.code = 0,
     .name = "LOM Scan (4 Key)",
     .short_name = "LOM scan",
     .menu_text = "LOM Scan   (4  Key)",
     .setup_text = "Lom Scan",
     .keys = 4,
     .system = 0,
     .rxn = 0},
    {.code = 1,
     .name = "LOM System (16 Key)",
     .short_name = "LOM system",
     .menu_text = "LOM System (16 Key)",
     .setup_text = "Lom System",
     .keys = 16,
     .system = 1,
     .rxn = 0},
    {.code = 2,
     .name = "RXN Scan (4 Key)",
     .short_name = "RXN scan",
     .menu_text = "RXN Scan   (4  Key)",
     .setup_text = "Rxn Scan",
     .keys = 4,
     .system = 0,
     .rxn = 1},
    {.code = 3,
     .name = "RXN System (16 Key)",
     .short_name = "RXN system",
     .menu_text = "RXN System (16 Key)",
     .setup_text = "Rxn System",
     .keys = 16,
     .system = 1,
     .rxn = 1},
};
inline constexpr int RADIO_MODEL_COUNT = int(std::size(RADIO_MODELS));
inline constexpr int RADIO_MODEL_MENU_WIDTH = 19;
inline constexpr int RADIO_MODEL_SETUP_WIDTH = 10;

namespace radio_model_rules {
constexpr int length(const char* s) {
  int n = 0;
  while (s[n]) n++;
  return n;
}
constexpr bool rows_fit() {
  for (int i = 0; i < RADIO_MODEL_COUNT; i++) {
    const RadioModel& m = RADIO_MODELS[i];
    if (m.code != i || length(m.menu_text) != RADIO_MODEL_MENU_WIDTH ||
        length(m.setup_text) > RADIO_MODEL_SETUP_WIDTH || (m.keys != 4 && m.keys != 16))
      return false;
  }
  return RADIO_MODEL_COUNT <= 15;  // the type nibble holds code + 1
}
}  // namespace radio_model_rules
static_assert(radio_model_rules::rows_fit(),
              "each model's row is its code's and its texts fit the forms");

// The model of type `code`, or nullptr for a code no model has.
const RadioModel* radio_model(int code);
// The model a type is built, converted and printed as: the model of `code`,
// and for a code no model has (a damaged file or radio) the first model of
// the kind bit 0 of the type says, a system radio when it is set.
const RadioModel& radio_model_as_built(int code);
// The name of type `code`, or `unknown` for a code no model has.
const char* radio_model_name(int code, const char* unknown);
