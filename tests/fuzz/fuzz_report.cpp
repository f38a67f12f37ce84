// Any bytes of a personality file, short or long, print as a report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/personality.h"
#include "report/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile file;
  std::memset(&file, 0, sizeof file);
  std::memcpy(&file, data, size < sizeof file ? size : sizeof file);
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
