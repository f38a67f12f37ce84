/*
 * Runs report_main on the command line; its result is the exit status.
 */
#include <cstdio>

#include "report/report.h"

int main(int argc, char** argv) { return report_main(argc, argv, stderr); }
