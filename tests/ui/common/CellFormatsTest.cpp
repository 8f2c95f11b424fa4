// Number formats from the settings, display formats from the layout codes and
// the items of coded columns.
#include <gtest/gtest.h>

#include "ui/common/CellFormats.h"

namespace {

using ui::DisplaySettings;

struct NumberCase {
  int kind;
  int decimals;
  int separator;
  const char* expected;
};

// Sets only the pair of fields that belongs to the kind; the comma operator keeps both assignments
// under the one condition. A kind that matches none returns the default settings.
DisplaySettings With(int kind, int decimals, int separator) {
  DisplaySettings s;
  if (kind == ui::kNumberQty) s.qtyDecimals = decimals, s.qtyThousandsSep = separator;
  if (kind == ui::kNumberPrice) s.priceDecimals = decimals, s.priceThousandsSep = separator;
  if (kind == ui::kNumberAmount) s.amountDecimals = decimals, s.amountThousandsSep = separator;
  return s;
}

TEST(CellFormats, NumberFormatFollowsDecimalsAndSeparators) {
  const NumberCase cases[] = {
      {ui::kNumberAmount, 2, 1, "#,##0.00"},
      {ui::kNumberAmount, 2, 0, "0.00"},
      {ui::kNumberAmount, 0, 1, "#,##0"},
      {ui::kNumberAmount, 0, 5, "0"},  // any flag but 1 means no separators
      {ui::kNumberAmount, 4, 1, "#,##0.0000"},
      {ui::kNumberAmount, 7, 1, "#,##.####"},
      {ui::kNumberAmount, 7, 0, "#.####"},
      {ui::kNumberAmount, -1, 0, "#.####"},
      {ui::kNumberQty, 1, 1, "#,##0.0"},
      {ui::kNumberQty, 5, 1, "#,##.####"},
      {ui::kNumberPrice, 10, 1, "#,##0.0000000000"},
      {ui::kNumberPrice, 10, 0, "0.0000000000"},
      {ui::kNumberPrice, 11, 1, "#,##.##########"},
      {ui::kNumberPrice, 11, 0, "#.##########"},
      {3, 2, 1, "0"},
  };
  // The upper limit of decimals depends on the kind: an amount with 4 still gets fixed zeros and
  // with 7 falls back to "#.####", while a price takes 10 and falls back at 11. A negative count
  // falls back like one that is too large.
  for (const NumberCase& c : cases) {
    EXPECT_EQ(ui::GetNumberFormat(c.kind, With(c.kind, c.decimals, c.separator)),
              QString::fromUtf8(c.expected))
        << "kind " << c.kind << " decimals " << c.decimals << " separator " << c.separator;
  }
}

TEST(CellFormats, NumberFormatReadsTheInstalledSettings) {
  EXPECT_EQ(ui::GetNumberFormat(ui::kNumberAmount), QStringLiteral("#,##0.00"));  // start-up values
  // The source is shared by the whole process, so the empty source set below is needed to give
  // later tests the start-up values back.
  ui::SetDisplaySettingsSource([] { return With(ui::kNumberAmount, 3, 0); });
  EXPECT_EQ(ui::GetNumberFormat(ui::kNumberAmount), QStringLiteral("0.000"));
  ui::SetDisplaySettingsSource({});
  EXPECT_EQ(ui::GetNumberFormat(ui::kNumberAmount), QStringLiteral("#,##0.00"));
}

TEST(CellFormats, DisplayFormatOfLayoutCodes) {
  DisplaySettings s;
  s.qtyDecimals = 1;
  s.priceDecimals = 3;
  s.amountDecimals = 2;
  s.amountThousandsSep = 0;
  // The code only selects which setting applies; its own count of # signs is not the number of
  // decimals. "#.##" takes the quantity setting, here 1 decimal, and gives "#,##0.0"; "#.####"
  // takes the amount setting without separators and gives "0.00". The last row ends in a blank, so
  // it matches no code and comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"#.##", "#,##0.0"},
      {"#.##########", "#,##0.000"},
      {"#.####", "0.00"},
      {"#.#", "#,##0"},
      {"%", "0"},
      {"‰", "0"},
      {"#.###", "0"},
      {"#.###########", "0"},
      {"x", ""},
      {"yyyy-mm-dd", "yyyy-mm-dd"},
      {"", ""},
      {"#.###### ", "#.###### "},
  };
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(ui::GetColumnDisplayFormat(QString::fromUtf8(code), s), QString::fromUtf8(expected)) << code;
  }
}

TEST(CellFormats, CodeComboItemsPerKind) {
  struct Case {
    int kind;
    QString expected;  // value:description:image, joined by " "
  };
  // The image index is a separate number and need not equal the value: the payment kinds map 0 to
  // image 9 and 1 to image 8. Kind 7 adds no items, which joins to an empty text.
  const Case cases[] = {
      {ui::kComboBillSource, QStringLiteral("0:桌面端:0 1:安卓端:1 2:网页端:2 3:网页端:3")},
      {ui::kComboBillState, QStringLiteral("0:待审核:0 1:已审核:1 2:已作废:2")},
      {ui::kComboPrintState, QStringLiteral("0:待打印:0")},
      {ui::kComboVoidMark, QStringLiteral("2:已作废:2")},
      {ui::kComboReceiptPayment, QStringLiteral("0:收款:9 1:付款:8")},
      {ui::kComboBillType, QStringLiteral("0:收入单:9 1:支出单:8")},
      {ui::kComboInvoiceType, QStringLiteral("0:收款发票:9 1:付款发票:8")},
      {7, QString()},
  };
  for (const Case& c : cases) {
    QList<plat::ui::ImageComboItem> items;
    ui::FillCodeComboItems(c.kind, items);
    QStringList texts;
    for (const auto& item : items)
      texts << QStringLiteral("%1:%2:%3").arg(item.value).arg(item.description).arg(item.imageIndex);
    EXPECT_EQ(texts.join(QLatin1Char(' ')), c.expected) << "kind " << c.kind;
  }
}

TEST(CellFormats, CodeComboItemsAreAppended) {
  QList<plat::ui::ImageComboItem> items;
  ui::FillCodeComboItems(ui::kComboPrintState, items);
  // The second call must leave the first item in place, so its own item, value 2, lands at index
  // 1.
  ui::FillCodeComboItems(ui::kComboVoidMark, items);
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[1].value, 2);
}

}  // namespace
