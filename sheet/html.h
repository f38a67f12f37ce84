// Pages for paper: one self-contained HTML file per sheet, with its CSS
// inline (print rules that fit A4 and Letter alike), its plots as inline
// SVG, no script and nothing fetched, and its text in the order a screen
// reader reads it. Values come from radios and tables: every text put on a
// page goes through html_escape.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The mark every page of ours carries in its head: a file with it is a
// sheet that a new one may replace.
inline constexpr const char* HTML_SHEET_MARK = "<meta name=\"generator\" content=\"zantq-sheet\">";

// `text` with & < > " ' as entities; a control character or a byte that is
// not part of valid UTF-8 becomes \xHH, so that a page is valid UTF-8
// whatever a radio holds.
std::string html_escape(std::string_view text);

// The page's head and the start of its body: `title` is the document's
// title and its first heading; `subtitle` (may be empty) the line under it.
// `landscape` turns the printed pages sideways (for wide tables).
void html_begin(std::string& out, std::string_view title, std::string_view subtitle,
                int landscape = 0);
// The end of the body and of the page.
void html_end(std::string& out);

// <h2> with escaped `text`.
void html_heading(std::string& out, std::string_view text);
// A paragraph of escaped `text`.
void html_paragraph(std::string& out, std::string_view text);

// Label and value pairs as a definition list (escaped).
using HtmlFacts = std::vector<std::pair<std::string, std::string>>;
void html_facts(std::string& out, const HtmlFacts& facts);

// A table with a caption and column heads; `numeric` marks the columns whose
// cells align right (may be shorter than `heads`). A cell whose row is
// marked in `changed` is shown as changed (a row index list).
struct HtmlTable {
  std::string caption;
  std::vector<std::string> heads;
  std::vector<int> numeric;  // column indexes
  std::vector<int> nowrap;   // columns whose cells never break (serials, codes)
  std::vector<std::vector<std::string>> rows;
  std::vector<int> changed;  // row indexes drawn as changed
};
void html_table(std::string& out, const HtmlTable& table);

// Lines to sign on paper: a label over each.
void html_signatures(std::string& out, const std::vector<std::string>& labels);
