// The personality report: every section of a personality file as plain text
// for a person, written to a stream.
#pragma once

#include <cstdio>

#include "data/image.h"
#include "data/personality.h"

// The date printed on the report's first line.
struct ReportDate {
  int month;             // 1..12
  int day;               // 1..31
  int years_since_1900;  // 93 in 1993, 105 in 2005
};

// Today's local date, or the date of the environment variable TQ_REPORT_DATE
// when it holds one as YYYY-MM-DD (for reproducible reports). Returns 1, or
// 0 when neither gives a date (then *date is 1-1-70).
int report_today(ReportDate* date);

// Prints the whole report of `pf` to `out`; `name` is the personality file
// as the user typed it. Returns 1 when every write succeeded.
int report_print(FILE* out, const PersonalityFile& pf, const char* name, const ReportDate& date);

// Prints the service data of `image` (tracking data, each channel's levels)
// as tables; channel names from `pf`, the personality the image converts
// to. Returns 1 when every write succeeded.
int report_print_service(FILE* out, const RadioImage& image, const PersonalityFile& pf);

// The program: radprint [options] personality-file [output-file], or
// radprint --service IMAGE [output-file] (the report of the personality the
// image converts to, and its service data). Messages
// go to `err`, usage errors and help to standard error and output. Returns
// the exit status: 0 after a printed report (or the help), 1 when the file
// cannot be read or the output cannot be written, 2 for a usage error.
int report_main(int argc, char** argv, FILE* err);
