// The cable's device from the command line, the environment and the settings.
#include "settings/port.h"

#include <cstdio>
#include <cstring>

#include "platform/env.h"

int settings_port(const char* option, int com_number, SettingsPort* port) {
  port->device[0] = '\0';
  port->name[0] = '\0';
  port->com = 0;
  const char* path = option;
  char fallback[32];
  if (path == nullptr) {
    port->com = com_number >= 1 && com_number <= SETTINGS_COM_MAX ? com_number : 1;
    char variable[] = "TQ_COMn";
    variable[6] = static_cast<char>('0' + port->com);
    path = env_lookup(variable);
    if (path == nullptr) {
      std::snprintf(fallback, sizeof fallback, "/dev/ttyS%d", port->com - 1);
      path = fallback;
    }
  }
  if (std::strlen(path) >= sizeof port->device) return 0;
  std::snprintf(port->device, sizeof port->device, "%s", path);
  if (port->com > 0)
    std::snprintf(port->name, sizeof port->name, "COM%d (%s)", port->com, port->device);
  else
    std::snprintf(port->name, sizeof port->name, "%s", port->device);
  return 1;
}
