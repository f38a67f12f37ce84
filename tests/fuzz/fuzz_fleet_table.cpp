// Any bytes as a fleet's assignment table: read without a fault; a table
// that reads has rows in line order with a cell for every column; a table
// that passes its checks gives every row its plan.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/personality.h"
#include "fleet/assign.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile plan = [] {
    PersonalityFile pf;
    std::string text;
    TextResult result;
    if (!text_new(3, 1, text) || !text_import(text.data(), text.size(), pf, result)) std::abort();
    return pf;
  }();
  AssignmentSet set;
  std::vector<std::string> errors;
  if (!assignments_read(reinterpret_cast<const char*>(data), size, &set, &errors)) {
    if (errors.empty()) std::abort();
    return 0;
  }
  int line = 1;
  for (const Assignment& row : set.rows) {
    if (row.line <= line || (row.radio_serial.empty() && row.port.empty())) std::abort();
    line = row.line;
  }
  if (!assignments_check(plan, set, &errors)) return 0;
  for (const Assignment& row : set.rows) {
    PersonalityFile made;
    std::string error;
    if (!assignment_apply(plan, set, row, nullptr, &made, &error)) std::abort();
  }
  return 0;
}
