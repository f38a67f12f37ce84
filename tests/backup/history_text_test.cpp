// Cells for the readers the history's text goes to: a spreadsheet never
// takes a value for a formula, a tab-separated line never splits.
#include <gtest/gtest.h>

#include "backup/history_text.h"
#include "backup/history_store.h"

namespace {

// A CSV cell that starts with =, +, -, @, a tab or a carriage return gets an apostrophe in front.
// Quotes come after that, when the cell holds a comma, a quote or a line break, so "\rx" gets both
// and "\tx" just the apostrophe. The tab-separated cell escapes control characters and backslashes
// instead, and leaves =2+5 as it is.
TEST(HistoryText, CellsStayOneValueOfText) {
  struct Case {
    const char* value;
    const char* csv;
    const char* tsv;
  } cases[] = {
      {"NCF-E1", "NCF-E1", "NCF-E1"},
      {"=2+5", "'=2+5", "=2+5"},
      {"+1", "'+1", "+1"},
      {"-1", "'-1", "-1"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"\tx", "'\tx", "\\tx"},
      {"\rx", "\"'\rx\"", "\\rx"},
      {"a,b", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"two\nlines", "\"two\nlines\"", "two\\nlines"},
      {"tab\there", "tab\there", "tab\\there"},
      {"back\\slash", "back\\slash", "back\\\\slash"},
      {"\x1b[2J", "\x1b[2J", "\\x1B[2J"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(history_csv_cell(c.value), c.csv) << c.value;
    EXPECT_EQ(history_tsv_cell(c.value), c.tsv) << c.value;
  }
}

TEST(HistoryText, TheExportHasEveryFieldOnceARow) {
  HistoryRow row;
  row.id = 7;
  row.serial = "=2+5";
  row.outcome = "written, not verified";
  const std::string csv = history_csv({row});
  const std::string header = csv.substr(0, csv.find("\r\n"));
  EXPECT_EQ(header.rfind("id,time,program,operation,", 0), 0u) << header;
  EXPECT_NE(header.find(",login,host,version,prev_hash,hash"), std::string::npos) << header;
  // The 2 steps over the header's own \r\n.
  const std::string line = csv.substr(header.size() + 2);
  // The serial is the sixth column: the four unset fields before it must still give empty cells,
  // or the values would slide under the wrong headings.
  EXPECT_EQ(line.rfind("7,,,,,'=2+5,", 0), 0u) << line;
  EXPECT_NE(line.find(",\"written, not verified\","), std::string::npos) << line;
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
}

// The password can stand after the user name, where it goes with its colon, or in the query, where
// dots replace it and the next parameter stays.
TEST(HistoryText, AServersPasswordIsNeverShown) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"postgresql://bench:secret@db:5432/shop", "postgresql://bench@db:5432/shop"},
      {"postgresql://db/shop?password=secret&sslmode=require",
       "postgresql://db/shop?password=...&sslmode=require"},
      {"postgresql://bench@db/shop", "postgresql://bench@db/shop"},
  };
  for (const Case& c : cases) EXPECT_EQ(history_url_shown(c.url), c.shown);
}

}  // namespace
