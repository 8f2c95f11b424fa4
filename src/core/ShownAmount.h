#pragma once
// An amount shown in a box in its display format, and the amount behind the
// text. The display format may round (no decimals set, or one), so the amount
// is never read back from the text it was shown as: while the box still holds
// that text it stands for the amount itself, to the last bit; a text the
// operator has changed is read by the entry rule (core/AmountEntry.h).
#include <QString>

#include "core/AmountEntry.h"

namespace core {

class ShownAmount {
 public:
  // Remembers `amount` behind `text`, the text the box is given; answers `text`.
  QString Show(double amount, const QString& text);
  // The amount behind the box's current text.
  AmountReading Read(const QString& boxText) const;
  // Forgets the shown amount: every text is read as typed.
  void Clear();

 private:
  bool m_shown = false;
  double m_amount = 0;
  QString m_text;
};

}  // namespace core
