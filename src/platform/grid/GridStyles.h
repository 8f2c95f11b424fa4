#pragma once
// The shared grid styles of the data module: named styles that every grid
// refers to by name, the grid font sizes and the no-data text. Changing a
// style (its font size, say) restyles every grid that uses it.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QObject>
#include <QString>

namespace plat::ui {

class DataGrid;

struct GridStyle {
  QColor color;      // background
  QColor textColor;  // invalid: the palette's text colour
  int fontSize = 9;  // points
  bool bold = false;
};

// Names of the shared styles.
namespace styles {
inline const QString kContent = QStringLiteral("Style_Content");
inline const QString kContentEven = QStringLiteral("Style_ContentEven");
inline const QString kContentOdd = QStringLiteral("Style_ContentOdd");
inline const QString kHeader = QStringLiteral("Style_Header");
inline const QString kSelection = QStringLiteral("Style_Selection");
inline const QString kFooter = QStringLiteral("Style_Footer");
inline const QString kGroup = QStringLiteral("Style_Group");
inline const QString kGroupSummary = QStringLiteral("Style_GroupSummary");
inline const QString kBackground = QStringLiteral("Style_Background");
inline const QString kBand1 = QStringLiteral("Style_Background_Band1");
inline const QString kBand2 = QStringLiteral("Style_Background_Band2");
inline const QString kBand4 = QStringLiteral("Style_Background_Band4");
}  // namespace styles

// The style slots of a grid view, each filled with a shared style's name.
enum class StyleSlot {
  Content,
  ContentEven,
  ContentOdd,
  Header,
  Selection,
  Footer,
  Group,
  GroupSummary,
  GroupFooterSortedSummary,
  Background,
  Preview
};

class GridStyles : public QObject {
  Q_OBJECT

 public:
  static GridStyles& Instance();

  GridStyle Style(const QString& name) const;  // unknown names give a default style
  void SetStyle(const QString& name, const GridStyle& style);
  void SetFontSize(const QString& name, int points);

  int GridTitleFontSize() const { return m_titleFontSize; }
  int GridDataFontSize() const { return m_dataFontSize; }
  void SetGridFontSizes(int titlePoints, int dataPoints);
  QString NoDataText() const { return m_noDataText; }
  void SetNoDataText(const QString& text);

  // A font of the given size on the application font.
  static QFont Font(int points, bool bold = false);

 signals:
  void changed();

 private:
  GridStyles();
  QHash<QString, GridStyle> m_styles;
  int m_titleFontSize = 9;
  int m_dataFontSize = 9;
  QString m_noDataText;
};

// Gives the grid the shared styles, in this order: the grid's font size
// becomes GridDataFontSize; each slot's style gets its font size (titles
// GridTitleFontSize, the rest GridDataFontSize) and is assigned to the slot;
// the no-data text becomes NoDataText.
void ApplyGridStyles(DataGrid& grid);

}  // namespace plat::ui
