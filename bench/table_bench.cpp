// Reading a fleet table: a header of many columns (a spreadsheet exported
// whole, or a table made wrong) is checked in time that grows with its
// width, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "text/csv.h"

namespace {

void BM_TableOfWideHeader(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  std::string data = "radio_serial";
  for (int i = 1; i < columns; i++) data += ",c" + std::to_string(i);
  data += "\nA";
  data += std::string(static_cast<size_t>(columns - 1), ',');
  data += "\n";
  for (auto _ : state) {
    CsvTable table;
    std::string error;
    benchmark::DoNotOptimize(csv_read(data.data(), data.size(), &table, &error));
  }
  state.SetComplexityN(columns);
}
BENCHMARK(BM_TableOfWideHeader)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity()->Unit(
    benchmark::kMillisecond);

}  // namespace
