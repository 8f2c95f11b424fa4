/*
 * Maps the alignment enums to their template names and back, and builds the font used for
 * painting. The name tables are indexed by the enum's number, so their order must follow the
 * declarations in the header.
 */
#include "platform/report/ReportTypes.h"

#include <array>

namespace plat::report {

namespace {

const QString kFallbackFamily = QStringLiteral("WenQuanYi Micro Hei");

template <class E, std::size_t N>
QString NameOf(E value, const std::array<const char*, N>& names) {
  // A negative value turns into a huge index here, so it also falls back to the first name.
  const auto i = static_cast<std::size_t>(value);
  return i < N ? QString::fromLatin1(names[i]) : QString::fromLatin1(names[0]);
}

template <class E, std::size_t N>
E ValueOf(const QString& name, const std::array<const char*, N>& names) {
  for (std::size_t i = 0; i < N; ++i)
    if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return static_cast<E>(i);
  // An unknown or empty name gives the enum's zero value, such as None or Left.
  return static_cast<E>(0);
}

constexpr std::array<const char*, 5> kAlign{"baNone", "baLeft", "baRight", "baCenter", "baWidth"};
constexpr std::array<const char*, 4> kHAlign{"haLeft", "haRight", "haCenter", "haBlock"};
constexpr std::array<const char*, 3> kVAlign{"vaTop", "vaBottom", "vaCenter"};

}  // namespace

QFont ReportFont::ToQFont() const {
  QFont font;
  font.setFamilies({family, kFallbackFamily});
  // 9 points give 9 * 96 / 72 = 12 pixels; Qt rejects pixel sizes below 1.
  font.setPixelSize(qMax(1, qRound(size * kUnitsPerInch / 72.0)));
  font.setBold(bold);
  font.setItalic(italic);
  font.setUnderline(underline);
  return font;
}

QString AlignName(Align a) { return NameOf(a, kAlign); }
Align AlignFromName(const QString& name) { return ValueOf<Align>(name, kAlign); }
QString HAlignName(HAlign a) { return NameOf(a, kHAlign); }
HAlign HAlignFromName(const QString& name) { return ValueOf<HAlign>(name, kHAlign); }
QString VAlignName(VAlign a) { return NameOf(a, kVAlign); }
VAlign VAlignFromName(const QString& name) { return ValueOf<VAlign>(name, kVAlign); }

}  // namespace plat::report
