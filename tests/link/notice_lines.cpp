// The link tests read what the link tells as the screen's line mode shows
// it: the screen's notice hook is every port's from the start.
#include "link/notice.h"
#include "screen/message.h"

namespace {
const bool installed = (link_show_notices(message_notice, nullptr), true);
}  // namespace
