// The job sheet of a history row.
#include "sheet/job.h"

#include "compare/compare.h"
#include "platform/cli.h"
#include "sheet/html.h"

// Appends a whole page, from html_begin to html_end, so `out` should be empty on entry: sheet_save
// recognises a page only by a doctype at its very start.
void sheet_job(std::string& out, const HistoryRow& row, const std::string& printed) {
  std::string subtitle = "History row " + std::to_string(row.id);
  if (!printed.empty()) subtitle += " \u2014 printed " + printed;
  html_begin(out, "Job sheet", subtitle);

  html_heading(out, "Radio");
  HtmlFacts radio = {{"Serial number", row.serial}};
  // The second serial appears only when it is known and differs, so an unchanged radio shows one
  // number.
  if (!row.serial_after.empty() && row.serial_after != row.serial)
    radio.push_back({"Serial number after", row.serial_after});
  radio.push_back({"Radio type", row.radio_type});
  radio.push_back({"Frequency range", row.freq_range});
  if (!row.before_check.empty()) radio.push_back({"Its own checksums before", row.before_check});
  html_facts(out, radio);

  html_heading(out, "The job");
  html_facts(out, {{"When (UTC)", row.time},
                   {"Who", row.login},
                   {"Where (bench)", row.host},
                   {"Program", row.version.empty() ? row.program : row.program + " " + row.version},
                   {"Operation", row.operation},
                   {"Cable", row.port},
                   {"Source", row.source}});

  html_heading(out, "What changed");
  const std::vector<Change> changes = compare_parse_change_list(row.changes);
  // A parsed change list takes precedence over the hashes. Without one, the hashes decide the
  // sentence; if they differ, or only one is known, no sentence is written and the facts below
  // speak for themselves.
  if (!changes.empty()) {
    HtmlTable t;
    t.caption = std::to_string(changes.size()) + (changes.size() == 1 ? " change" : " changes") +
                " in the radio, field by field";
    t.heads = {"Field", "Before", "After"};
    for (const Change& change : changes)
      t.rows.push_back({change.name, change.before, change.after});
    html_table(out, t);
  } else if (row.sha256_before.empty() && row.sha256_after.empty()) {
    html_paragraph(out, "Nothing of the radio's memory is known.");
  } else if (!row.sha256_after.empty() && row.sha256_after == row.sha256_before) {
    // Equality is trusted only when the hash after is present, since two empty strings would
    // compare equal as well.
    html_paragraph(out, "The radio's memory is the same before and after.");
  }
  // An empty hash before becomes the dash of html_facts, while an empty hash after is spelled out
  // as "not known".
  html_facts(out, {{"Memory before (SHA-256)", row.sha256_before},
                   {"Memory after (SHA-256)",
                    row.sha256_after.empty() ? std::string("not known") : row.sha256_after}});

  html_heading(out, "Outcome");
  html_facts(out, {{"Outcome", row.outcome}, {"Radio state", row.radio_state}});

  html_heading(out, "Backup");
  if (row.backup.empty()) {
    html_paragraph(out, "No backup was taken in this job.");
  } else {
    // Both commands are meant to be typed: the first names the history row by number, the second
    // the backup's path, which goes through cli_shell_word because it ends up on a shell command
    // line.
    html_facts(out, {{"Backup of the memory before", row.backup},
                     {"To put it back", "radhistory restore " + std::to_string(row.id)},
                     {"or on this bench", "radwrite --image " + cli_shell_word(row.backup)}});
  }
  html_signatures(out, {"Technician (name, date)", "Checked by (name, date)"});
  html_end(out);
}
