/*
 * Turns the display settings into number format strings for grid columns, and fills the item lists
 * of code columns. GetColumnDisplayFormat maps a column's stored code to a number kind and leaves
 * the pattern to GetNumberFormat, so quantity, price and amount columns follow the settings. The
 * overloads without a settings argument read the current settings at each call.
 */
#include "ui/common/CellFormats.h"

namespace ui {
namespace {

struct KindSettings {
  int decimals;
  int separator;
};

// The default branch serves amounts; GetNumberFormat has already turned away unknown kinds.
KindSettings SettingsOf(int kind, const DisplaySettings& s) {
  switch (kind) {
    case kNumberQty:
      return {s.qtyDecimals, s.qtyThousandsSep};
    case kNumberPrice:
      return {s.priceDecimals, s.priceThousandsSep};
    default:
      return {s.amountDecimals, s.amountThousandsSep};
  }
}

}  // namespace

QString GetNumberFormat(int kind, const DisplaySettings& settings) {
  // An unknown kind shows whole numbers, whatever the settings say.
  if (kind != kNumberQty && kind != kNumberPrice && kind != kNumberAmount) return QStringLiteral("0");
  const KindSettings s = SettingsOf(kind, settings);
  const int maxDecimals = kind == kNumberPrice ? 10 : 4;
  const QString whole = s.separator == 1 ? QStringLiteral("#,##0") : QStringLiteral("0");
  if (s.decimals == 0) return whole;
  // Fixed decimals, padded with zeros: a price with 3 decimals and separator 1 gives "#,##0.000".
  if (s.decimals >= 1 && s.decimals <= maxDecimals)
    return whole + QLatin1Char('.') + QString(s.decimals, '0');
  // A count outside the range, negative or too large, shows up to the maximum number of decimals
  // without padding: a quantity set to 5 without separator gives "#.####".
  const QString open = s.separator == 1 ? QStringLiteral("#,##.") : QStringLiteral("#.");
  return open + QString(maxDecimals, '#');
}

QString GetNumberFormat(int kind) { return GetNumberFormat(kind, CurrentDisplaySettings()); }

QString GetColumnDisplayFormat(const QString& code, const DisplaySettings& settings) {
  // These codes are compared as whole strings and serve as keys, not as patterns: "#.##" yields
  // the quantity format even when that has no decimals.
  if (code == QStringLiteral("#.##")) return GetNumberFormat(kNumberQty, settings);
  if (code == QStringLiteral("#.##########")) return GetNumberFormat(kNumberPrice, settings);
  if (code == QStringLiteral("#.####")) return GetNumberFormat(kNumberAmount, settings);
  if (code == QStringLiteral("#.#")) return QStringLiteral("#,##0");
  static const QStringList wholeNumberCodes = {
      QStringLiteral("#.###"),      QStringLiteral("%"),           QStringLiteral("#.#####"),
      QStringLiteral("‰"),          QStringLiteral("#.######"),    QStringLiteral("#.#######"),
      QStringLiteral("#.########"), QStringLiteral("#.#########"), QStringLiteral("#.###########"),
  };
  if (wholeNumberCodes.contains(code)) return QStringLiteral("0");
  if (code == QStringLiteral("x")) return QString();
  // A code not listed above is taken as a ready format and passed through unchanged.
  return code;
}

QString GetColumnDisplayFormat(const QString& code) {
  return GetColumnDisplayFormat(code, CurrentDisplaySettings());
}

// Appends to the list without clearing it, so a caller that refills a list empties it first. An
// unknown kind adds nothing.
void FillCodeComboItems(int kind, QList<plat::ui::ImageComboItem>& items) {
  auto add = [&items](int value, const char16_t* description, int image) {
    items.append({value, QString::fromUtf16(description), image});
  };
  switch (kind) {
    case kComboBillSource:
      add(0, u"桌面端", 0);
      add(1, u"安卓端", 1);
      add(2, u"网页端", 2);
      // Values 2 and 3 share one caption but keep separate images.
      add(3, u"网页端", 3);
      break;
    case kComboBillState:
      add(0, u"待审核", 0);
      add(1, u"已审核", 1);
      add(2, u"已作废", 2);
      break;
    case kComboPrintState:
      add(0, u"待打印", 0);
      break;
    case kComboVoidMark:
      add(2, u"已作废", 2);
      break;
    case kComboReceiptPayment:
      add(0, u"收款", 9);
      add(1, u"付款", 8);
      break;
    case kComboBillType:
      add(0, u"收入单", 9);
      add(1, u"支出单", 8);
      break;
    case kComboInvoiceType:
      add(0, u"收款发票", 9);
      add(1, u"付款发票", 8);
      break;
    default:
      break;
  }
}

}  // namespace ui
