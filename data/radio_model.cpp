#include "data/radio_model.h"

const RadioModel* radio_model(int code) {
  return code >= 0 && code < RADIO_MODEL_COUNT ? &RADIO_MODELS[code] : nullptr;
}

const RadioModel& radio_model_as_built(int code) {
  if (const RadioModel* model = radio_model(code)) return *model;
  const int system = code & 1;
  for (const RadioModel& model : RADIO_MODELS)
    if (model.system == system) return model;
  return RADIO_MODELS[0];
}

const char* radio_model_name(int code, const char* unknown) {
  const RadioModel* model = radio_model(code);
  return model ? model->name : unknown;
}
