// Broken on purpose: a worker body whose hand-back is named through a
// template alias of a reference queues a call itself.
#include "BackRef.h"

void Window::TemplateAliasThread() {
  StartWorker([window = this](Ref<plat::ui::HandBack> back) {
    QMetaObject::invokeMethod(window, [window] { window->Refresh(); });
    back.Post([] {});
  });
}
