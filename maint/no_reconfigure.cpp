// Stands in for the Reconfigure screen while this build has none.
#include "maint/maint.h"
#include "screen/message.h"

int reconfigure_screen() {
  message_box(MSG_ATTRIBUTE, "Reconfigure is not available in this build.", MSG_WAIT, nullptr);
  return 0;
}
