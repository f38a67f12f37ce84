// The service report of a radio image as a page: identity, type and range,
// the tracking data as a table and as curves over the band (with every
// programmed channel's interpolated level marked on them), each channel's
// levels, and for an image from before a service visit both curves on one
// plot and the old and new values side by side.
#pragma once

#include <string>

#include "data/image.h"

struct ServiceSheet {
  const RadioImage* image = nullptr;   // the radio as it is (after the visit)
  std::string name;                    // its file, as the user named it
  const RadioImage* before = nullptr;  // the radio before the visit, or nullptr
  std::string before_name;
  std::string printed;  // the date on the page ("2026-12-31")
};

// Appends the whole page of `sheet` to `out`.
void sheet_service(std::string& out, const ServiceSheet& sheet);
