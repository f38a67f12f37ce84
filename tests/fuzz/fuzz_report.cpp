// Any bytes of a personality file, short or long, print as a report.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/personality.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile file;
  std::memset(&file, 0, sizeof file);
  std::memcpy(&file, data, size < sizeof file ? size : sizeof file);
  static FILE* sink = std::fopen("/dev/null", "w");
  ReportDate date = {12, 22, 126};
  report_print(sink, file, "fuzz.tqp", date);
  return 0;
}
