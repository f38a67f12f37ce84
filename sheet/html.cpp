// The HTML of a sheet: escaping, the page frame with its style, tables.
#include "sheet/html.h"

#include <algorithm>
#include <cstdio>

namespace {

// The page's style: A4 and Letter share a text width of at most 180 mm and a
// height of at most 265 mm, so one layout prints on both; tables repeat
// their heads and keep rows whole across pages; plots stay on one page.
constexpr const char* PAGE_STYLE =
    "@page{margin:15mm 14mm}"
    "body{font-family:'Liberation Sans',Arial,Helvetica,sans-serif;font-size:10pt;color:#000;"
    "max-width:180mm;margin:0 auto;line-height:1.3}"
    "h1{font-size:15pt;margin:0 0 2pt}h2{font-size:12pt;margin:12pt 0 4pt;"
    "border-bottom:1px solid #444;break-after:avoid}"
    "p.sub{margin:0 0 8pt;color:#333}"
    "dl{display:grid;grid-template-columns:50mm auto;gap:1pt 10pt;margin:0}"
    "dt{font-weight:bold}dd{margin:0}"
    "table{border-collapse:collapse;width:100%;margin:4pt 0 8pt;font-size:9pt}"
    "caption{text-align:left;font-weight:bold;padding:2pt 0}"
    "th,td{border:1px solid #888;padding:1pt 4pt;text-align:left;vertical-align:top}"
    "th{background:#e8e8e8}td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "td.k{white-space:nowrap}"
    "tr.changed td{background:#fff3c4;font-weight:bold}"
    "thead{display:table-header-group}tr{break-inside:avoid}"
    "figure{margin:4pt 0 10pt;break-inside:avoid}figcaption{font-size:9pt;color:#333}"
    "svg{width:100%;height:auto}"
    "svg text{font-family:'Liberation Sans',Arial,Helvetica,sans-serif}"
    ".plots{display:grid;grid-template-columns:1fr 1fr;gap:4pt 8mm}"
    "figcaption b{color:#000}"
    ".sign{display:flex;gap:12mm;margin-top:18mm;break-inside:avoid}"
    ".sign div{flex:1;border-top:1px solid #000;padding-top:2pt;font-size:9pt}"
    "@media print{body{max-width:none}h2{break-after:avoid}}";
// Must follow PAGE_STYLE: both set max-width on body with equal weight, so the later rule wins and
// widens the text from 180 to 265 mm.
constexpr const char* LANDSCAPE_STYLE = "@page{size:landscape}body{max-width:265mm}";

// The length of the UTF-8 sequence that starts `s[i]`, or 0 when none does.
size_t utf8_length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
  // byte (0x80 to 0xBF) or 0xF8 and above matches no pattern and gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // ASCII and bad lead bytes leave here, so the code below may count on a second byte.
  if (n < 2) return n;
  // A sequence cut off by the end of the text is invalid, and this test keeps the loop below from
  // reading past it.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  // Overlong forms and surrogates are not text either.
  unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
  // 0xC0 and 0xC1 could encode nothing above 0x7F, which already has a one-byte form.
  if (n == 2 && c < 0xC2) return 0;
  // After 0xE0 a second byte below 0xA0 would encode less than U+0800; after 0xED one from 0xA0 up
  // would give the surrogates U+D800 to U+DFFF.
  if (n == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) return 0;
  // The same for four bytes: F0 with a second byte below 0x90 stays under U+10000, while F4 90 80
  // 80 would be U+110000, past the last code point U+10FFFF.
  if (n == 4 && ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90))) return 0;
  return n;
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    // The text is walked once and each entity goes straight to the output, so its own & is not
    // escaped again; "&lt;" in the input becomes "&amp;lt;". The continue statements belong to the
    // for loop and skip the UTF-8 step below.
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '"':
        out += "&quot;";
        ++i;
        continue;
      case '\'':
        out += "&#39;";
        ++i;
        continue;
      default: break;
    }
    size_t n = utf8_length(text, i);
    unsigned char u = static_cast<unsigned char>(c);
    // Tab and line feed count as control characters here too, so a line break in a value shows as
    // \x0A.
    if (n == 0 || (n == 1 && (u < 0x20 || u == 0x7F))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
      // Only one byte is consumed after a failure, so the scan picks up again at the next one: C3
      // followed by 41 gives \xC3 and then A.
      ++i;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

void html_begin(std::string& out, std::string_view title, std::string_view subtitle,
                int landscape) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // is_sheet in sheet/save.cpp accepts a page for replacement only if it starts with the doctype
  // and has this mark before byte 512. Here the mark lands at byte 63 when `out` was empty; put
  // after the title or the style, it could slip past that limit.
  out += HTML_SHEET_MARK;
  out += "\n<title>";
  out += html_escape(title);
  out += "</title>\n<style>";
  out += PAGE_STYLE;
  if (landscape) out += LANDSCAPE_STYLE;
  out += "</style>\n</head>\n<body>\n<header>\n<h1>";
  out += html_escape(title);
  out += "</h1>\n";
  if (!subtitle.empty()) {
    out += "<p class=\"sub\">";
    out += html_escape(subtitle);
    out += "</p>\n";
  }
  out += "</header>\n<main>\n";
}

void html_end(std::string& out) { out += "</main>\n</body>\n</html>\n"; }

void html_heading(std::string& out, std::string_view text) {
  out += "<h2>";
  out += html_escape(text);
  out += "</h2>\n";
}

void html_paragraph(std::string& out, std::string_view text) {
  out += "<p>";
  out += html_escape(text);
  out += "</p>\n";
}

void html_facts(std::string& out, const HtmlFacts& facts) {
  out += "<dl>\n";
  for (const auto& [label, value] : facts) {
    out += "<dt>";
    out += html_escape(label);
    out += "</dt><dd>";
    // A missing value shows as a dash instead of a blank. The entity is written directly, since
    // html_escape would turn its & into &amp; and print the code itself.
    out += value.empty() ? "&#8212;" : html_escape(value);
    out += "</dd>\n";
  }
  out += "</dl>\n";
}

void html_table(std::string& out, const HtmlTable& table) {
  auto in = [](const std::vector<int>& list, int column) {
    return std::find(list.begin(), list.end(), column) != list.end();
  };
  out += "<table>\n";
  if (!table.caption.empty()) {
    out += "<caption>";
    out += html_escape(table.caption);
    out += "</caption>\n";
  }
  out += "<thead><tr>";
  for (const std::string& head : table.heads) {
    out += "<th scope=\"col\">";
    out += html_escape(head);
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (size_t r = 0; r < table.rows.size(); ++r) {
    bool changed = std::find(table.changed.begin(), table.changed.end(), static_cast<int>(r)) !=
                   table.changed.end();
    out += changed ? "<tr class=\"changed\">" : "<tr>";
    const auto& row = table.rows[r];
    for (size_t c = 0; c < row.size(); ++c) {
      int column = static_cast<int>(c);
      // A cell gets one class, so a column listed in both numeric and nowrap is aligned right but
      // does not get the no-wrap style.
      out += in(table.numeric, column)  ? "<td class=\"n\">"
             : in(table.nowrap, column) ? "<td class=\"k\">"
                                        : "<td>";
      out += html_escape(row[c]);
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

void html_signatures(std::string& out, const std::vector<std::string>& labels) {
  out += "<div class=\"sign\">";
  for (const std::string& label : labels) {
    out += "<div>";
    out += html_escape(label);
    out += "</div>";
  }
  out += "</div>\n";
}
