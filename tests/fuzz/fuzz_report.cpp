// Any bytes of a personality file print as a report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/personality.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile file;
  std::memset(&file, 0, sizeof file);
  // The input lands on the channel table or on the option areas (the first
  // byte chooses), so short inputs reach every section of the report.
  const size_t at = size > 0 && (data[0] & 1) ? size_t(PERS_OPTIONS) : 0;
  const size_t room = sizeof file - at;
  std::memcpy(reinterpret_cast<uint8_t*>(&file) + at, data, size < room ? size : room);
  // Into memory: a stream that keeps the whole report.
  char* text = nullptr;
  size_t length = 0;
  FILE* sink = open_memstream(&text, &length);
  if (sink == nullptr) std::abort();
  ReportDate date = {12, 22, 126};
  if (!report_print(sink, file, "fuzz.tqp", date)) std::abort();
  std::fclose(sink);
  std::free(text);
  return 0;
}
