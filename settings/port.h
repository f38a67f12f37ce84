#pragma once
// The programming cable's device, resolved once: -p DEVICE over TQ_COMn over
// the settings file's COM number (COM n is the device TQ_COMn names, else
// /dev/ttyS<n-1>). The driver then takes the path only.

constexpr int SETTINGS_DEVICE_SIZE = 256;
constexpr int SETTINGS_COM_MAX = 4;

struct SettingsPort {
  char device[SETTINGS_DEVICE_SIZE];     // the path the program opens
  int com;                               // COM n (1-4) it was resolved from; 0 for -p DEVICE
  char name[SETTINGS_DEVICE_SIZE + 16];  // how messages name it: "COM1 (/dev/ttyS0)", or the path
};

// Resolves `option` (-p DEVICE, or nullptr) over COM `com_number` (a number
// outside 1-4 is COM1) into `port`. Returns 1, or 0 when the path does not
// fit in SETTINGS_DEVICE_SIZE bytes (port->device = "").
int settings_port(const char* option, int com_number, SettingsPort* port);
