/*
 * Stores a report template as XML and loads it back. Reader walks the document once, front to
 * back, filling the report as it goes; Writer walks the report's pages, bands and objects and
 * emits the same element and attribute names. The two classes mirror each other, so a property
 * added to one needs its partner in the other. Structural errors surface as Broken, which
 * TemplateFile::Read turns into a false result and a cleared report.
 */
#include "platform/report/TemplateFile.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "platform/report/TfrxBand.h"
#include "platform/report/TfrxMemoView.h"
#include "platform/report/TfrxPage.h"
#include "platform/report/TfrxReport.h"
#include "platform/report/TfrxViews.h"

namespace plat::report {

namespace {

// Twelve significant digits keep the text short: 210 is written as "210" and a third as
// "0.333333333333".
QString Num(double v) { return QString::number(v, 'g', 12); }
QString Bool(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
// An invalid colour is written as an empty attribute, which Col reads back as invalid. The alpha
// is written only when it matters: opaque red is #ff0000, half-transparent red #80ff0000.
QString Color(const QColor& c) {
  if (!c.isValid()) return {};
  return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Thrown from any depth of the reader to give up on the whole document.
struct Broken {};

// The stream holds the attributes of the current start element only, so a method must read them
// before it moves on to children. It must also leave the stream at its element's end tag, or the
// caller's loop loses its place.
class Reader {
 public:
  explicit Reader(const QByteArray& bytes) : m_xml(bytes) {}

  // Script lines are appended to those already in the report, so it should come in empty. Unknown
  // elements directly under Report are skipped, while unknown ones inside pages, bands and memos
  // are rejected.
  void ReadReport(TfrxReport& report) {
    if (!m_xml.readNextStartElement() || m_xml.name() != u"Report") throw Broken{};
    while (m_xml.readNextStartElement()) {
      const auto name = m_xml.name();
      if (name == u"PrintOptions") {
        report.PrintOptions.Printer = Str("printer");
        // Missing or unreadable copies convert to 0 and are raised to 1.
        report.PrintOptions.Copies = qMax(1, Str("copies").toInt());
        m_xml.skipCurrentElement();
      } else if (name == u"StartScript") {
        while (m_xml.readNextStartElement()) {
          if (m_xml.name() != u"Line") throw Broken{};
          report.StartScript << m_xml.readElementText();
        }
      } else if (name == u"Page") {
        ReadPage(report);
      } else {
        m_xml.skipCurrentElement();
      }
    }
    // readNextStartElement returns false both at an end tag and on malformed XML, so the loops
    // above end quietly on a truncated file; this check tells the two apart.
    if (m_xml.hasError()) throw Broken{};
  }

 private:
  QString Str(const char* name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
  // A missing, empty or unparsable number gives the default.
  double Dbl(const char* name, double def = 0) const {
    bool ok = false;
    const double v = m_xml.attributes().value(QLatin1String(name)).toDouble(&ok);
    return ok ? v : def;
  }
  // The default applies only to a missing or empty attribute; other text than "1", even "true",
  // reads as false.
  bool Flag(const char* name, bool def) const {
    const auto v = m_xml.attributes().value(QLatin1String(name));
    return v.isEmpty() ? def : v == u"1";
  }
  QColor Col(const char* name) const {
    const QString v = Str(name);
    return v.isEmpty() ? QColor() : QColor(v);
  }

  void Bounds(TfrxComponent& c) {
    c.Name = Str("name");
    c.SetBounds(Dbl("left"), Dbl("top"), Dbl("width"), Dbl("height"));
    c.Visible = Flag("visible", true);
  }

  ReportFont ReadFont() {
    ReportFont f;
    f.family = Str("family");
    f.size = Dbl("size", 9);
    f.bold = Flag("bold", false);
    f.italic = Flag("italic", false);
    f.underline = Flag("underline", false);
    f.color = Col("color");
    // Moves to the end tag of Font, so the caller's loop goes on with the next sibling.
    m_xml.skipCurrentElement();
    return f;
  }

  // The page joins the report before its content is read, so a Broken thrown further down leaves
  // it there half filled until Read clears the report. Missing attributes give an A4 portrait
  // sheet, 210 by 297, with margins of 10.
  void ReadPage(TfrxReport& report) {
    TfrxPage* page = report.AddPage();
    page->Name = Str("name");
    page->PaperSize = Str("paper").toInt();
    page->PaperWidth = Dbl("width", 210);
    page->PaperHeight = Dbl("height", 297);
    page->Landscape = Str("orientation") == u"landscape";
    page->LeftMargin = Dbl("left", 10);
    page->TopMargin = Dbl("top", 10);
    page->RightMargin = Dbl("right", 10);
    page->BottomMargin = Dbl("bottom", 10);
    page->Visible = Flag("visible", true);
    while (m_xml.readNextStartElement()) {
      if (m_xml.name() == u"Font") {
        page->Font = ReadFont();
      } else if (m_xml.name() == u"Band") {
        TfrxBand* band = report.AddBand(page, Str("class"));
        Bounds(*band);
        band->DataSetName = Str("dataset");
        while (m_xml.readNextStartElement()) {
          if (m_xml.name() == u"Font")
            band->Font = ReadFont();
          else if (m_xml.name() == u"Object")
            ReadObject(*band);
          else
            throw Broken{};
        }
      } else if (m_xml.name() == u"Object") {
        ReadObject(*page);
      } else {
        throw Broken{};
      }
    }
  }

  // Builds the object completely before handing it to the owner, so when Broken is thrown midway
  // the unique_ptr frees it and the owner never sees it. The class name decides which attributes
  // and children are expected; an unknown class is rejected.
  void ReadObject(TfrxComponent& owner) {
    const QString cls = Str("class");
    if (cls == u"TfrxMemoView") {
      auto memo = std::make_unique<TfrxMemoView>(&owner);
      Bounds(*memo);
      memo->Align = AlignFromName(Str("align"));
      memo->HAlign = HAlignFromName(Str("halign"));
      memo->VAlign = VAlignFromName(Str("valign"));
      memo->AutoWidth = Flag("autowidth", false);
      memo->WordWrap = Flag("wordwrap", true);
      memo->ParentFont = Flag("parentfont", true);
      memo->Color = Col("color");
      while (m_xml.readNextStartElement()) {
        const auto n = m_xml.name();
        if (n == u"Font") {
          memo->Font = ReadFont();
        } else if (n == u"Frame") {
          // The FrameLine bits as one number: left and bottom lines are 1 + 8 = 9.
          memo->Frame.lines = Str("lines").toInt();
          memo->Frame.width = Dbl("width", 1);
          memo->Frame.color = Col("color");
          m_xml.skipCurrentElement();
        } else if (n == u"DisplayFormat") {
          const QString kind = Str("kind");
          // Any kind other than number or date reads as Text, the kind the writer leaves out.
          memo->DisplayFormat.kind = kind == u"number" ? DisplayFormat::Kind::Number
                                     : kind == u"date" ? DisplayFormat::Kind::Date
                                                       : DisplayFormat::Kind::Text;
          memo->DisplayFormat.mask = Str("mask");
          m_xml.skipCurrentElement();
        } else if (n == u"Line") {
          memo->Lines << m_xml.readElementText();
        } else {
          throw Broken{};
        }
      }
      owner.Adopt(std::move(memo));
    } else if (cls == u"TfrxPictureView") {
      auto pic = std::make_unique<TfrxPictureView>();
      Bounds(*pic);
      pic->KeepAspectRatio = Flag("keepaspect", true);
      pic->Stretched = Flag("stretched", true);
      // Without a Picture child the image stays empty, matching the writer, which omits the
      // element for a null image.
      while (m_xml.readNextStartElement()) {
        if (m_xml.name() != u"Picture") throw Broken{};
        pic->Picture.loadFromData(QByteArray::fromBase64(m_xml.readElementText().toLatin1()), "PNG");
      }
      owner.Adopt(std::move(pic));
    } else if (cls == u"TfrxLineView") {
      auto line = std::make_unique<TfrxLineView>();
      Bounds(*line);
      line->LineWidth = Dbl("linewidth", 1);
      line->LineColor = Col("linecolor");
      // Without this the caller's next readNextStartElement would meet this object's own end tag,
      // return false and drop the siblings that follow.
      m_xml.skipCurrentElement();
      owner.Adopt(std::move(line));
    } else if (cls == u"TfrxShapeView") {
      auto shape = std::make_unique<TfrxShapeView>();
      Bounds(*shape);
      // Any value other than "ellipse" gives a rectangle.
      shape->Kind =
          Str("shape") == u"ellipse" ? TfrxShapeView::Shape::Ellipse : TfrxShapeView::Shape::Rectangle;
      shape->LineWidth = Dbl("linewidth", 1);
      shape->LineColor = Col("linecolor");
      shape->FillColor = Col("fill");
      m_xml.skipCurrentElement();
      owner.Adopt(std::move(shape));
    } else {
      throw Broken{};
    }
  }

  QXmlStreamReader m_xml;
};

class Writer {
 public:
  // Writes straight into the caller's byte array, which must outlive the writer. The indentation
  // falls between elements, where the reader skips it, and not inside the text of a Line.
  explicit Writer(QByteArray* out) : m_buffer(out) {
    m_buffer.open(QIODevice::WriteOnly);
    m_xml.setDevice(&m_buffer);
    m_xml.setAutoFormatting(true);
    m_xml.setAutoFormattingIndent(1);
  }

  // The version attribute is written but not checked by ReadReport.
  void WriteReport(const TfrxReport& report) {
    m_xml.writeStartDocument();
    m_xml.writeStartElement("Report");
    m_xml.writeAttribute("version", "1");
    m_xml.writeStartElement("PrintOptions");
    m_xml.writeAttribute("printer", report.PrintOptions.Printer);
    m_xml.writeAttribute("copies", QString::number(report.PrintOptions.Copies));
    m_xml.writeEndElement();
    if (!report.StartScript.isEmpty()) {
      m_xml.writeStartElement("StartScript");
      // One element per line keeps blank lines and the order of the script.
      for (const QString& line : report.StartScript) m_xml.writeTextElement("Line", line);
      m_xml.writeEndElement();
    }
    for (int i = 0; i < report.PagesCount(); ++i) WritePage(*report.Pages(i));
    m_xml.writeEndElement();
    m_xml.writeEndDocument();
  }

 private:
  // Writes attributes only, so it must run right after the start element and before any child such
  // as Font is written.
  void Bounds(const TfrxComponent& c) {
    m_xml.writeAttribute("name", c.Name);
    m_xml.writeAttribute("left", Num(c.Left));
    m_xml.writeAttribute("top", Num(c.Top));
    m_xml.writeAttribute("width", Num(c.Width));
    m_xml.writeAttribute("height", Num(c.Height));
    m_xml.writeAttribute("visible", Bool(c.Visible));
  }

  void WriteFont(const ReportFont& f) {
    m_xml.writeStartElement("Font");
    m_xml.writeAttribute("family", f.family);
    m_xml.writeAttribute("size", Num(f.size));
    m_xml.writeAttribute("bold", Bool(f.bold));
    m_xml.writeAttribute("italic", Bool(f.italic));
    m_xml.writeAttribute("underline", Bool(f.underline));
    m_xml.writeAttribute("color", Color(f.color));
    m_xml.writeEndElement();
  }

  void WritePage(const TfrxPage& page) {
    m_xml.writeStartElement("Page");
    m_xml.writeAttribute("name", page.Name);
    m_xml.writeAttribute("paper", QString::number(page.PaperSize));
    m_xml.writeAttribute("width", Num(page.PaperWidth));
    m_xml.writeAttribute("height", Num(page.PaperHeight));
    m_xml.writeAttribute("orientation", page.Landscape ? "landscape" : "portrait");
    m_xml.writeAttribute("left", Num(page.LeftMargin));
    m_xml.writeAttribute("top", Num(page.TopMargin));
    m_xml.writeAttribute("right", Num(page.RightMargin));
    m_xml.writeAttribute("bottom", Num(page.BottomMargin));
    m_xml.writeAttribute("visible", Bool(page.Visible));
    WriteFont(page.Font);
    // Bands and loose objects are written in the order of the page's children, and the reader adds
    // them back in that order.
    for (const auto& child : page.Children()) {
      if (auto* band = dynamic_cast<const TfrxBand*>(child.get())) {
        m_xml.writeStartElement("Band");
        m_xml.writeAttribute("class", band->ClassName());
        Bounds(*band);
        m_xml.writeAttribute("dataset", band->DataSetName);
        WriteFont(band->Font);
        for (const auto& object : band->Children()) WriteObject(*object);
        m_xml.writeEndElement();
      } else {
        WriteObject(*child);
      }
    }
    m_xml.writeEndElement();
  }

  // A new object class needs a branch here and one in ReadObject; without the first, only its
  // name, bounds and visibility are stored, and without the second the whole template fails to
  // load.
  void WriteObject(const TfrxComponent& c) {
    m_xml.writeStartElement("Object");
    m_xml.writeAttribute("class", c.ClassName());
    Bounds(c);
    if (auto* memo = dynamic_cast<const TfrxMemoView*>(&c)) {
      m_xml.writeAttribute("align", AlignName(memo->Align));
      m_xml.writeAttribute("halign", HAlignName(memo->HAlign));
      m_xml.writeAttribute("valign", VAlignName(memo->VAlign));
      m_xml.writeAttribute("autowidth", Bool(memo->AutoWidth));
      m_xml.writeAttribute("wordwrap", Bool(memo->WordWrap));
      m_xml.writeAttribute("parentfont", Bool(memo->ParentFont));
      m_xml.writeAttribute("color", Color(memo->Color));
      // Written even when ParentFont is on, so the memo's own font is not lost.
      WriteFont(memo->Font);
      m_xml.writeStartElement("Frame");
      m_xml.writeAttribute("lines", QString::number(memo->Frame.lines));
      m_xml.writeAttribute("width", Num(memo->Frame.width));
      m_xml.writeAttribute("color", Color(memo->Frame.color));
      m_xml.writeEndElement();
      // A mask held by a Text format is not stored.
      if (memo->DisplayFormat.kind != DisplayFormat::Kind::Text) {
        m_xml.writeStartElement("DisplayFormat");
        m_xml.writeAttribute("kind",
                             memo->DisplayFormat.kind == DisplayFormat::Kind::Number ? "number" : "date");
        m_xml.writeAttribute("mask", memo->DisplayFormat.mask);
        m_xml.writeEndElement();
      }
      for (const QString& line : memo->Lines) m_xml.writeTextElement("Line", line);
    } else if (auto* pic = dynamic_cast<const TfrxPictureView*>(&c)) {
      m_xml.writeAttribute("keepaspect", Bool(pic->KeepAspectRatio));
      m_xml.writeAttribute("stretched", Bool(pic->Stretched));
      if (!pic->Picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        pic->Picture.save(&buffer, "PNG");
        // XML cannot hold raw bytes, so the PNG is stored as base64 text.
        m_xml.writeTextElement("Picture", QString::fromLatin1(png.toBase64()));
      }
    } else if (auto* line = dynamic_cast<const TfrxLineView*>(&c)) {
      m_xml.writeAttribute("linewidth", Num(line->LineWidth));
      m_xml.writeAttribute("linecolor", Color(line->LineColor));
    } else if (auto* shape = dynamic_cast<const TfrxShapeView*>(&c)) {
      m_xml.writeAttribute("shape", shape->Kind == TfrxShapeView::Shape::Ellipse ? "ellipse" : "rectangle");
      m_xml.writeAttribute("linewidth", Num(shape->LineWidth));
      m_xml.writeAttribute("linecolor", Color(shape->LineColor));
      m_xml.writeAttribute("fill", Color(shape->FillColor));
    }
    m_xml.writeEndElement();
  }

  QBuffer m_buffer;
  QXmlStreamWriter m_xml;
};

}  // namespace

// On failure the report is emptied rather than left half read, including anything it held before
// the call.
bool TemplateFile::Read(const QByteArray& bytes, TfrxReport& report) {
  try {
    Reader(bytes).ReadReport(report);
    return true;
  } catch (const Broken&) {
    report.Clear();
    return false;
  }
}

QByteArray TemplateFile::Write(const TfrxReport& report) {
  QByteArray out;
  // The temporary writer is destroyed at the end of this statement, before the bytes are returned.
  Writer(&out).WriteReport(report);
  return out;
}

}  // namespace plat::report
