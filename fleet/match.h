// Which assignment row is which radio, once every cable's radio is read: a
// row fits a radio when each key it gives is the radio's, or when the radio
// holds the serial the row gives it (on the row's port, if it names one): it
// was programmed from that row before. A radio gets a row only when exactly
// one row fits it, either way, and it is the only radio that row fits.
#pragma once

#include <string>
#include <vector>

#include "fleet/assign.h"

// A radio as its read found it.
struct FleetRadioSeen {
  std::string device;      // the device it is on, symbolic links followed
  std::string serial;      // its serial number text (cable_serial)
  int read = 0;            // 0: it could not be read (it takes part in no match)
  std::string shown = "";  // the device as the user named it, for messages ("": `device`)
};

struct FleetMatch {
  int row = -1;           // index into the set's rows, -1 when none
  int by_new_serial = 0;  // the row fits only by the serial it gives, which the radio holds
  std::string refusal;    // why not, when row is -1 and the radio was read
};

// One match per radio, in their order; the rows no radio took go to
// `unused` as "line N: ..." texts.
void fleet_match(const AssignmentSet& set, const std::vector<FleetRadioSeen>& radios,
                 std::vector<FleetMatch>* matches, std::vector<std::string>* unused);
