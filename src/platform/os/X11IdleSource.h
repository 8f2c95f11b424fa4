#pragma once
// Desktop-wide idle time of an X11 display from the MIT screen-saver extension.
#include <QByteArray>

#include "platform/os/IdleSource.h"

struct _XDisplay;

namespace plat::os {

class X11IdleSource : public IdleSource {
 public:
  // displayName empty = $DISPLAY. A display that does not open, or lacks the
  // extension, answers nullopt.
  explicit X11IdleSource(const QByteArray& displayName = QByteArray());
  ~X11IdleSource() override;
  X11IdleSource(const X11IdleSource&) = delete;
  X11IdleSource& operator=(const X11IdleSource&) = delete;

  std::optional<qint64> IdleMilliseconds() override;

 private:
  _XDisplay* m_display = nullptr;
  bool m_hasExtension = false;
};

}  // namespace plat::os
