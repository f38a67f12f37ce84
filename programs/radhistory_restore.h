// radhistory restore: a radio's last good backup, or one operation's, put
// back through radwrite --image.
#pragma once

#include <string>

#include "backup/backup.h"

struct HistoryRestore {
  std::string target;            // a serial number or an operation number
  int is_serial = 0;             // given with --serial: a serial number whatever it reads
  int yes = 0;                   // --yes: without asking
  const char* device = nullptr;  // -p DEVICE
};

// Picks the image, shows it, asks (unless --yes) and runs radwrite --image
// with it. Returns the exit status: radwrite's, or 1 when there is nothing
// to restore, 2 for an ambiguous target, 3 when the answer was no.
int history_restore_run(const BackupPlace& place, const char* program_directory,
                        const HistoryRestore& restore);
