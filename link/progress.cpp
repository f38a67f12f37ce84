// The hooks of a port: notices, progress and the stop flag.
#include "link/progress.h"

namespace {
constexpr int LINK_PROGRESS_STEP = 64;  // bytes between reports
LinkNoticeHook default_notice = nullptr;
void* default_notice_context = nullptr;
}  // namespace

// Affects only hooks handed out afterwards: link_default_hooks returns a copy, so a set already
// given out keeps its old hook.
void link_set_notice(LinkNoticeHook hook, void* context) {
  default_notice = hook;
  default_notice_context = context;
}

LinkHooks link_default_hooks() {
  LinkHooks hooks;
  hooks.notice = default_notice;
  hooks.notice_context = default_notice_context;
  return hooks;
}

void link_notice(const LinkHooks& hooks, int wait, const char* text, const char* detail) {
  if (hooks.notice != nullptr) hooks.notice(wait, text, detail, hooks.notice_context);
}

int link_stopped(const LinkHooks& hooks) {
  // The flag is only polled and publishes no other data here, so relaxed order is enough.
  return hooks.stop != nullptr && hooks.stop->load(std::memory_order_relaxed) != 0;
}

void link_progress_report(const LinkHooks& hooks, int done, int expected) {
  if (hooks.progress == nullptr) return;
  // With 100 expected, calls with 64 and 100 pass; the last does although it is no multiple of 64.
  if (done != expected && done % LINK_PROGRESS_STEP != 0) return;
  hooks.progress(done, expected, hooks.progress_context);
}
