#pragma once
// The service screens' own flow in the tests that run them in-process.
#include <gtest/gtest.h>

#include <string>

#include "maint/keep.h"

// Their writes keep no backup, and their history rows go to a folder that
// cannot be made: nothing is left anywhere.
inline void keep_nothing() {
  static const std::string nowhere = ::testing::TempDir() + "no-such-folder/backups";
  maint_keep_setup(BackupOptions{nowhere.c_str(), 1}, nullptr);
}
