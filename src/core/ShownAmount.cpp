/*
 * Pairs a shown text with its exact amount: after Show(2.346, "2.35"), Read("2.35") answers 2.346,
 * while an edited text goes to ReadAmountText.
 */
#include "core/ShownAmount.h"

namespace core {

QString ShownAmount::Show(double amount, const QString& text) {
  m_shown = true;
  m_amount = amount;
  m_text = text;
  return text;
}

AmountReading ShownAmount::Read(const QString& boxText) const {
  if (m_shown && boxText == m_text) return {m_amount, AmountFault::None};
  return ReadAmountText(boxText, AmountSyntax::Typed);
}

void ShownAmount::Clear() {
  m_shown = false;
  m_amount = 0;
  m_text.clear();
}

}  // namespace core
