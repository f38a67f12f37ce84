// The link's notices: their one table of words, and the hooks they go to.
#include "link/notice.h"

namespace {

// Each row sits at the index of its own code, so link_notice_of finds it without a search.
// link_notice then takes a copy of the row, puts the caller's detail or text over it and hands it
// to the port's hook, which leaves the table unchanged.
constexpr LinkNotice NOTICES[LINK_NOTICE_COUNT] = {
    {LINK_NOTICE_OPEN_FAILED, 1, "Failed to initialize Comm Port.", nullptr},
    {LINK_NOTICE_CLOSE_FAILED, 1, "Failed to Restore initialized Comm Port.",
     "   ERROR:  Interrupts still active     "},
    {LINK_NOTICE_HANDSHAKE, 0, "Beginning radio handshake sequence.", nullptr},
    {LINK_NOTICE_NO_ANSWER, 1, "Error - Check Connections. Recycle power on radio.", nullptr},
    {LINK_NOTICE_READING, 0, "Reading radio personality.", nullptr},
    {LINK_NOTICE_PREPARING, 0, "Preparing radio personality.", nullptr},
    {LINK_NOTICE_READ_FAILED, 1, "Read failed. Check Connection.", nullptr},
    {LINK_NOTICE_WRITE_FAILED, 1, "Write failed. Check Connection.", nullptr},
    {LINK_NOTICE_SLOW_ADAPTER, 0, "The cable's adapter delays each reply.", nullptr},
};

// Runs at compile time. A missing last row would be zero-filled, so its code would read 0 instead
// of 8 and the build would stop.
constexpr bool rows_in_order() {
  for (int i = 0; i < LINK_NOTICE_COUNT; ++i)
    if (NOTICES[i].code != i) return false;
  return true;
}
static_assert(rows_in_order(), "a row for every notice, in the order of the codes");

// link_default_hooks copies this pair into a port's hooks, so a later change reaches only hooks
// taken after it.
LinkNoticeHook default_notice = nullptr;
void* default_notice_context = nullptr;

// link_show_notices' hook: the words to the program's own.
struct Shown {
  LinkNoticeShow show = nullptr;
  void* context = nullptr;
} shown;

void show_words(const LinkNotice& notice, void* context) {
  const Shown& to = *static_cast<const Shown*>(context);
  // Hooks copied earlier may still hold &shown after link_show_notices was given nullptr; their
  // notices are dropped here.
  if (to.show != nullptr) to.show(notice.wait, notice.text, notice.detail, to.context);
}

}  // namespace

LinkNotice link_notice_of(LinkNoticeCode code) {
  // A code outside the table, LINK_NOTICE_COUNT included, gets the read-failure row instead of an
  // index past the end.
  return NOTICES[code >= 0 && code < LINK_NOTICE_COUNT ? code : LINK_NOTICE_READ_FAILED];
}

void link_set_notice(LinkNoticeHook hook, void* context) {
  default_notice = hook;
  default_notice_context = context;
}

void link_show_notices(LinkNoticeShow show, void* context) {
  shown.show = show;
  shown.context = context;
  link_set_notice(show != nullptr ? show_words : nullptr, show != nullptr ? &shown : nullptr);
}

LinkHooks link_default_hooks() {
  LinkHooks hooks;
  hooks.notice = default_notice;
  hooks.notice_context = default_notice_context;
  return hooks;
}

void link_notice(const LinkHooks& hooks, LinkNoticeCode code, const char* detail,
                 const char* text) {
  if (hooks.notice == nullptr) return;
  LinkNotice notice = link_notice_of(code);
  if (detail != nullptr) notice.detail = detail;
  if (text != nullptr) notice.text = text;
  hooks.notice(notice, hooks.notice_context);
}

int link_stopped(const LinkHooks& hooks) {
  // Relaxed order is enough, as only the flag's own value matters here.
  return hooks.stop != nullptr && hooks.stop->load(std::memory_order_relaxed) != 0;
}
