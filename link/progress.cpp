// The progress hook of long transfers.
#include "link/progress.h"

#include "link/transfer.h"

namespace {
constexpr int LINK_PROGRESS_STEP = 64;   // bytes between reports
LinkProgressHook progress_hook = nullptr;
void* progress_context = nullptr;
}  // namespace

void link_set_progress(LinkProgressHook hook, void* context) {
    progress_hook = hook;
    progress_context = context;
}

void link_progress_report(int done, int expected) {
    if (progress_hook == nullptr) return;
    if (done != expected && done % LINK_PROGRESS_STEP != 0) return;
    progress_hook(done, expected, progress_context);
}
