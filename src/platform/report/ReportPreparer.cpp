/*
 * Lays out a report into pages of positioned display items. Run binds the datasets, parses and
 * checks the memo templates, runs the start script, then lays out each report page band by band,
 * repeating a data band for each row. Expressions call back into the same object for fields,
 * variables and functions, so their values depend on the current row, page and line held there.
 * Memos that use the total page count are laid out twice, the second time when the count is known,
 * and that pass must first put back the row, page and line of the first.
 */
#include "platform/report/ReportPreparer.h"

#include <QFontMetricsF>
#include <QHash>

#include "platform/base/AppException.h"
#include "platform/dataset/MemTable.h"
#include "platform/report/MemoTemplate.h"
#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxReport.h"
#include "platform/report/TfrxViews.h"
#include "platform/rtl/Delphi.h"

namespace plat::report {

namespace {

QString ObjectError(const TfrxComponent& object, const QString& expression, const QString& why) {
  return QStringLiteral("对象“%1”的表达式“%2”出错：%3").arg(object.Name, expression, why);
}

}  // namespace

// Holds the state of one run and serves as the evaluation context. It works once only: Run moves
// the pages out and the counters are not reset.
class ReportPreparer::Impl : public EvalContext {
  // Parsed once per memo, then evaluated each time the memo prints.
  struct CompiledMemo {
    MemoTemplate tmpl;
    bool totalPages = false;
  };

  struct DatasetState {
    db::MemTable* table = nullptr;
    // 0-based cursor of the layout, which FieldValue passes to the table with the field index.
    int row = 0;
    int rows = 0;
    QHash<QString, int> fields;  // lower-cased name -> index
  };

  // A text whose value needs the page count: laid out again once it is known.
  struct Deferred {
    // page and firstItem tell where the first version sits, so Redo can overwrite it in place.
    std::size_t page = 0;
    std::size_t firstItem = 0;
    const TfrxMemoView* memo = nullptr;
    double x = 0, y = 0, width = 0;
    const ReportFont* containerFont = nullptr;
    QHash<QString, int> rows;
    int pageNo = 0;
    int line = 0;
  };

 public:
  explicit Impl(const TfrxReport& report) : m_report(report) {}

  std::vector<PreparedPage> Run() {
    // Order matters: Compile checks names against the bound datasets, so a wrong name stops the
    // run before the script or any layout.
    BindDatasets();
    Compile();
    RunStartScript();
    for (int i = 0; i < m_report.PagesCount(); ++i)
      if (const TfrxPage* page = m_report.Pages(i)) LayoutPage(*page);
    // Until here TOTALPAGES# was 0, so the first version of a deferred memo used that.
    m_totalPages = int(m_pages.size());
    for (const Deferred& d : m_deferred) Redo(d);
    return std::move(m_pages);
  }

  // ---- EvalContext ------------------------------------------------------------
  QVariant FieldValue(const QString& dataset, const QString& field) override {
    // The field lookup comes before the row test, so an unknown field throws even when the active
    // dataset is empty. No row, or a closed table, gives an invalid variant.
    DatasetState& ds = State(dataset);
    if (!ds.table || !ds.table->Active()) return {};
    const int index = FieldIndex(ds, dataset, field);
    if (ds.row < 0 || ds.row >= ds.rows) return {};
    return ds.table->Value(ds.row, index);
  }

  QVariant Variable(const QString& name) override {
    if (name == u"PAGE#") return m_pageNo;
    if (name == u"TOTALPAGES#") return m_totalPages;
    if (name == u"LINE#") return m_line;
    return {};
  }

  QVariant CallFunction(const QString& name, const QVariantList& args) override {
    return m_report.Functions().Call(name, args);
  }

 private:
  void BindDatasets() {
    for (const QString& name : m_report.DatasetUserNames()) {
      DatasetState ds;
      ds.table = m_report.Dataset(name);
      // A missing or closed table is kept with 0 rows, so its name still counts as known in
      // Compile.
      ds.rows = ds.table && ds.table->Active() ? ds.table->RecordCount() : 0;
      m_datasets.insert(name.toLower(), ds);
    }
  }

  DatasetState& State(const QString& dataset) {
    auto it = m_datasets.find(dataset.toLower());
    if (it == m_datasets.end()) throw ReportError(QStringLiteral("未知的数据集 %1").arg(dataset));
    return it.value();
  }

  // The caller must make sure ds.table is not null. Hits are cached per dataset, since the same
  // fields are read again for each row.
  int FieldIndex(DatasetState& ds, const QString& dataset, const QString& field) {
    const QString key = field.toLower();
    auto it = ds.fields.constFind(key);
    if (it != ds.fields.constEnd()) return it.value();
    const int index = ds.table->FieldIndex(field);
    if (index < 0) throw ReportError(QStringLiteral("数据集 %1 没有字段“%2”").arg(dataset, field));
    ds.fields.insert(key, index);
    return index;
  }

  // Parses the memos and checks names up front, so a bad expression is reported even if its band
  // never prints.
  void Compile() {
    for (TfrxComponent* c : m_report.AllObjects()) {
      if (auto* band = dynamic_cast<TfrxBand*>(c)) {
        if (!band->DataSetName.isEmpty() && !m_datasets.contains(band->DataSetName.toLower()))
          throw ReportError(
              QStringLiteral("数据区“%1”的数据集 %2 不存在").arg(band->Name, band->DataSetName));
        continue;
      }
      auto* memo = dynamic_cast<TfrxMemoView*>(c);
      if (!memo) continue;
      CompiledMemo compiled;
      try {
        compiled.tmpl = MemoTemplate::Parse(memo->Lines.join(u'\n'));
      } catch (const ReportError& e) {
        throw ReportError(QStringLiteral("对象“%1”：%2").arg(memo->Name, e.Message()));
      }
      for (const MemoTemplate::Piece& p : compiled.tmpl.Pieces()) {
        if (!p.isExpression) continue;
        Check(*memo, p.source, p.expression);
      }
      compiled.totalPages = compiled.tmpl.UsesTotalPages();
      m_compiled.insert(memo, std::move(compiled));
    }
  }

  void Check(const TfrxComponent& object, const QString& source, const Expression& e) {
    for (const QString& f : e.FunctionNames())
      if (!m_report.Functions().Has(f))
        throw ReportError(ObjectError(object, source, QStringLiteral("未知的函数 %1").arg(f)));
    for (const Expression::FieldRef& ref : e.Fields()) {
      try {
        DatasetState& ds = State(ref.dataset);
        // Field names can be checked only on an active table. For a closed one FieldValue gives an
        // empty value instead.
        if (ds.table && ds.table->Active()) FieldIndex(ds, ref.dataset, ref.field);
      } catch (const ReportError& err) {
        throw ReportError(ObjectError(object, source, err.Message()));
      }
    }
  }

  void RunStartScript() {
    for (QString line : m_report.StartScript) {
      // An entry is one expression, trimmed and without closing semicolons; its result is dropped,
      // so it counts only for its side effects.
      line = line.trimmed();
      while (line.endsWith(u';')) line.chop(1);
      if (line.isEmpty()) continue;
      try {
        const Expression e = Expression::Parse(line);
        for (const QString& f : e.FunctionNames())
          if (!m_report.Functions().Has(f)) throw ReportError(QStringLiteral("未知的函数 %1").arg(f));
        e.Evaluate(*this);
      } catch (const std::exception& e) {
        throw ReportError(QStringLiteral("启动脚本“%1”出错：%2").arg(line, QString::fromUtf8(e.what())));
      }
    }
    // The script may have changed a sort order or filter: count rows anew.
    for (DatasetState& ds : m_datasets)
      ds.rows = ds.table && ds.table->Active() ? ds.table->RecordCount() : 0;
  }

  // ---- layout -------------------------------------------------------------------
  void LayoutPage(const TfrxPage& page) {
    m_page = &page;
    // Margins are in millimetres; from here on positions are in report units.
    m_left = page.LeftMargin * kUnitsPerMm;
    m_top = page.TopMargin * kUnitsPerMm;
    m_bottom = page.PaperUnits().height() - page.BottomMargin * kUnitsPerMm;
    m_width = page.PrintableWidth();
    m_titles.clear();
    m_headers.clear();
    m_footers.clear();
    m_data.clear();
    m_summaries.clear();
    m_pageObjects.clear();
    // Bands are grouped by kind and keep their order within each group. Hidden bands are left out
    // here, so they reserve no height, while loose objects get their own list, drawn on each
    // output page.
    for (const auto& child : page.Children()) {
      auto* band = dynamic_cast<const TfrxBand*>(child.get());
      if (!band) {
        m_pageObjects.push_back(child.get());
        continue;
      }
      if (!band->Visible) continue;
      if (band->InheritsFrom(QStringLiteral("TfrxReportTitle")))
        m_titles.push_back(band);
      else if (band->InheritsFrom(QStringLiteral("TfrxPageHeader")))
        m_headers.push_back(band);
      else if (band->InheritsFrom(QStringLiteral("TfrxPageFooter")))
        m_footers.push_back(band);
      else if (band->InheritsFrom(QStringLiteral("TfrxDataBand")))
        m_data.push_back(band);
      else if (band->InheritsFrom(QStringLiteral("TfrxReportSummary")))
        m_summaries.push_back(band);
    }
    // Needed before the first Place, which keeps this strip at the bottom free.
    m_footerHeight = 0;
    for (const TfrxBand* f : m_footers) m_footerHeight += f->Height;

    StartPage(true);
    for (const TfrxBand* b : m_data) {
      if (b->DataSetName.isEmpty()) {
        m_line = 1;
        Place(*b);
        continue;
      }
      DatasetState& ds = State(b->DataSetName);
      for (int row = 0; row < ds.rows; ++row) {
        ds.row = row;
        m_line = row + 1;
        Place(*b);
      }
    }
    // The row indexes stay where the loops left them, so a field in a summary shows the last
    // record of a printed dataset.
    for (const TfrxBand* b : m_summaries) Place(*b);
    FinishPage();
  }

  // The report title comes first on the first page, above the page header.
  void StartPage(bool first = false) {
    PreparedPage p;
    p.size = m_page->PaperUnits();
    p.landscape = m_page->Landscape;
    m_pages.push_back(std::move(p));
    ++m_pageNo;
    m_y = m_top;
    for (const TfrxComponent* c : m_pageObjects) RenderObject(*c, m_left, m_top, m_width, &m_page->Font);
    if (first) {
      for (const TfrxBand* t : m_titles) {
        Render(*t, m_y);
        m_y += t->Height;
      }
    }
    for (const TfrxBand* h : m_headers) {
      Render(*h, m_y);
      m_y += h->Height;
    }
    m_contentTop = m_y;
  }

  void FinishPage() {
    double y = m_bottom - m_footerHeight;
    for (const TfrxBand* f : m_footers) {
      Render(*f, y);
      y += f->Height;
    }
  }

  void Place(const TfrxBand& band) {
    // Break when the band would reach into the footers. With m_bottom 1000, footers 50 and m_y
    // 940, a band of 20 ends at 960, past 950, and moves on; one of 10 just fits. The second test
    // places an oversized band on a fresh page as it is, where a break would only leave a page
    // without content behind.
    if (m_y + band.Height > m_bottom - m_footerHeight && m_y > m_contentTop) {
      FinishPage();
      StartPage();
    }
    Render(band, m_y);
    m_y += band.Height;
  }

  void Render(const TfrxBand& band, double y) {
    for (const auto& child : band.Children()) RenderObject(*child, m_left, y, m_width, &band.Font);
  }

  void RenderObject(const TfrxComponent& c, double x, double y, double width,
                    const ReportFont* containerFont) {
    if (!c.Visible) return;
    std::vector<DisplayItem>& items = m_pages.back().items;
    if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) {
      const CompiledMemo& compiled = m_compiled[memo];
      // Taken before the layout, because a memo may add several items: fill, text and frame lines.
      const std::size_t first = items.size();
      LayoutMemo(*memo, compiled, x, y, width, containerFont, items);
      if (compiled.totalPages) {
        Deferred d{m_pages.size() - 1, first, memo, x, y, width, containerFont, {}, m_pageNo, m_line};
        for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it)
          d.rows.insert(it.key(), it.value().row);
        m_deferred.push_back(std::move(d));
      }
      return;
    }
    const QRectF rect(x + c.Left, y + c.Top, c.Width, c.Height);
    DisplayItem item;
    item.rect = rect;
    if (auto* pic = dynamic_cast<const TfrxPictureView*>(&c)) {
      if (pic->Picture.isNull()) return;
      item.kind = DisplayItem::Kind::Image;
      item.image = pic->Picture;
      // Keeping the ratio wins over stretching: a 200 x 100 picture in a 100 x 100 box becomes 100
      // x 50 at the top left. With neither set, one pixel takes one unit and the box size is not
      // used.
      if (pic->KeepAspectRatio) {
        QSizeF s = QSizeF(pic->Picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        item.rect = QRectF(rect.topLeft(), s);
      } else if (!pic->Stretched) {
        item.rect = QRectF(rect.topLeft(), QSizeF(pic->Picture.size()));
      }
    } else if (auto* line = dynamic_cast<const TfrxLineView*>(&c)) {
      item.kind = DisplayItem::Kind::Line;
      item.line = QLineF(rect.topLeft(), QPointF(rect.left() + c.Width, rect.top() + c.Height));
      item.penWidth = line->LineWidth;
      item.color = line->LineColor;
    } else if (auto* shape = dynamic_cast<const TfrxShapeView*>(&c)) {
      item.kind =
          shape->Kind == TfrxShapeView::Shape::Ellipse ? DisplayItem::Kind::Ellipse : DisplayItem::Kind::Rect;
      item.penWidth = shape->LineWidth;
      item.color = shape->LineColor;
      item.fill = shape->FillColor;
    } else {
      return;
    }
    items.push_back(std::move(item));
  }

  // Joins literals and formatted values into the memo's text. numeric is set only when the whole
  // memo is one expression with a numeric result: a lone amount carries its raw number along,
  // while an amount with a caption is text only.
  QString EvaluateMemo(const TfrxMemoView& memo, const CompiledMemo& compiled, bool& numeric,
                       double& number) {
    numeric = false;
    if (compiled.tmpl.IsPlain()) {
      QString text;
      for (const auto& p : compiled.tmpl.Pieces()) text += p.literal;
      return text;
    }
    QString text;
    const auto& pieces = compiled.tmpl.Pieces();
    for (const auto& p : pieces) {
      if (!p.isExpression) {
        text += p.literal;
        continue;
      }
      QVariant v;
      try {
        v = p.expression.Evaluate(*this);
      } catch (const AppException& e) {
        throw ReportError(ObjectError(memo, p.source, e.Message()));
      } catch (const std::exception& e) {
        throw ReportError(ObjectError(memo, p.source, QString::fromUtf8(e.what())));
      }
      text += Format(memo.DisplayFormat, v);
      if (pieces.size() == 1) {
        const int t = v.typeId();
        numeric = t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int;
        if (numeric) number = v.toDouble();
      }
    }
    return text;
  }

  // A mask applies only to values of its own kind; text under a number mask falls through to
  // ValueToText.
  static QString Format(const DisplayFormat& f, const QVariant& v) {
    if (f.kind == DisplayFormat::Kind::Number && !f.mask.isEmpty()) {
      const int t = v.typeId();
      if (t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int)
        return rtl::FormatFloat(f.mask, v.toDouble());
    }
    if (f.kind == DisplayFormat::Kind::Date && !f.mask.isEmpty()) {
      if (v.typeId() == QMetaType::QDateTime) return rtl::FormatDateTime(f.mask, v.toDateTime());
      if (v.typeId() == QMetaType::QDate) return rtl::FormatDateTime(f.mask, v.toDate());
    }
    return ValueToText(v);
  }

  // Built once per font and reused. The reference holds only until the next insertion into the
  // hash.
  const QFontMetricsF& Metrics(const QFont& font) {
    const QString key = font.key();
    auto it = m_metrics.find(key);
    if (it == m_metrics.end()) it = m_metrics.insert(key, QFontMetricsF(font));
    return it.value();
  }

  void LayoutMemo(const TfrxMemoView& memo, const CompiledMemo& compiled, double x, double y, double width,
                  const ReportFont* containerFont, std::vector<DisplayItem>& items) {
    bool numeric = false;
    double number = 0;
    const QString text = EvaluateMemo(memo, compiled, numeric, number);
    const ReportFont& rf = memo.ParentFont && containerFont ? *containerFont : memo.Font;
    const QFont font = rf.ToQFont();
    double w = memo.Width;
    if (memo.AutoWidth) {
      // AutoWidth replaces the set width by the longest line plus padding on both sides: lines of
      // 40 and 55 give 55 + 2 * kTextPadding.
      double widest = 0;
      const QFontMetricsF& fm = Metrics(font);
      for (const QString& line : text.split(u'\n')) widest = qMax(widest, fm.horizontalAdvance(line));
      w = widest + 2 * kTextPadding;
    }
    double left = x + memo.Left;
    // Runs after the width is known, since right and centre depend on it. In a 700 wide area a 100
    // wide memo starts at x + 600 for right and x + 300 for centre; Width fills the area and drops
    // the old w.
    switch (memo.Align) {
      case Align::Left:
        left = x;
        break;
      case Align::Right:
        left = x + width - w;
        break;
      case Align::Center:
        left = x + (width - w) / 2;
        break;
      case Align::Width:
        left = x;
        w = width;
        break;
      case Align::None:
        break;
    }
    const QRectF rect(left, y + memo.Top, w, memo.Height);
    if (memo.Color.isValid()) {
      DisplayItem fill;
      fill.kind = DisplayItem::Kind::Rect;
      fill.rect = rect;
      fill.fill = memo.Color;
      items.push_back(std::move(fill));
    }
    DisplayItem t;
    t.kind = DisplayItem::Kind::Text;
    t.rect = rect;
    t.text = text;
    t.font = font;
    t.color = rf.color;
    t.hAlign = memo.HAlign;
    t.vAlign = memo.VAlign;
    t.wrap = memo.WordWrap;
    t.numeric = numeric;
    t.number = number;
    items.push_back(std::move(t));
    const Frame& f = memo.Frame;
    auto side = [&](int bit, QPointF a, QPointF b) {
      if (!(f.lines & bit)) return;
      DisplayItem l;
      l.kind = DisplayItem::Kind::Line;
      l.rect = rect;
      l.line = QLineF(a, b);
      l.penWidth = f.width;
      l.color = f.color;
      items.push_back(std::move(l));
    };
    side(FrameLeft, rect.topLeft(), rect.bottomLeft());
    side(FrameTop, rect.topLeft(), rect.topRight());
    side(FrameRight, rect.topRight(), rect.bottomRight());
    side(FrameBottom, rect.bottomLeft(), rect.bottomRight());
  }

  // Evaluates the memo a second time under its old row, page and line, now with the real page
  // count.
  void Redo(const Deferred& d) {
    for (auto it = d.rows.cbegin(); it != d.rows.cend(); ++it) m_datasets[it.key()].row = it.value();
    m_pageNo = d.pageNo;
    m_line = d.line;
    std::vector<DisplayItem> fresh;
    LayoutMemo(*d.memo, m_compiled[d.memo], d.x, d.y, d.width, d.containerFont, fresh);
    auto& items = m_pages[d.page].items;
    // Slots match one to one, because the number of items depends on the fill colour and frame
    // lines, not on the text.
    for (std::size_t i = 0; i < fresh.size(); ++i) items[d.firstItem + i] = std::move(fresh[i]);
  }

  // Borrowed, as are the memo, band and font pointers kept during the run; the report must outlive
  // it and its objects must stay in place.
  const TfrxReport& m_report;
  QHash<QString, DatasetState> m_datasets;
  QHash<const TfrxMemoView*, CompiledMemo> m_compiled;
  QHash<QString, QFontMetricsF> m_metrics;
  std::vector<PreparedPage> m_pages;
  std::vector<Deferred> m_deferred;
  int m_pageNo = 0, m_totalPages = 0, m_line = 0;

  // From here down the state belongs to the report page being laid out and is set anew by
  // LayoutPage.
  const TfrxPage* m_page = nullptr;
  double m_left = 0, m_top = 0, m_bottom = 0, m_width = 0, m_y = 0, m_contentTop = 0, m_footerHeight = 0;
  std::vector<const TfrxBand*> m_titles, m_headers, m_footers, m_data, m_summaries;
  std::vector<const TfrxComponent*> m_pageObjects;
};

ReportPreparer::ReportPreparer(const TfrxReport& report) : m_report(report) {}
ReportPreparer::~ReportPreparer() = default;

// A fresh Impl per call, so a second Run starts from nothing.
std::vector<PreparedPage> ReportPreparer::Run() { return Impl(m_report).Run(); }

}  // namespace plat::report
