// Any bytes as a channel table: read without a fault; a table refused says
// why and leaves the plan as it was; a table taken gives a plan that the
// writer's checks accept and that exports to the same table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/check.h"
#include "data/personality.h"
#include "text/table.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile plan = [] {
    PersonalityFile pf;
    std::string text;
    TextResult result;
    if (!text_new(3, 1, text) || !text_import(text.data(), text.size(), pf, result)) std::abort();
    return pf;
  }();
  PersonalityFile pf = plan;
  std::vector<TableFault> faults;
  if (!text_table_import(reinterpret_cast<const char*>(data), size, pf, &faults)) {
    if (faults.empty() || std::memcmp(&pf, &plan, sizeof pf) != 0) std::abort();
    return 0;
  }
  char message[CHECK_MESSAGE_SIZE];
  if (!personality_check(pf, message, sizeof message)) std::abort();
  std::string table;
  text_table_export(pf, table);
  PersonalityFile again = plan;
  if (!text_table_import(table.data(), table.size(), again, &faults) ||
      std::memcmp(&again, &pf, sizeof pf) != 0)
    std::abort();
  return 0;
}
