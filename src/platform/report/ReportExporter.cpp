/*
 * Turns prepared pages into a picture, PDF or workbook file. Export settles the file name, checks
 * that there is something to write, and hands the pages to one branch according to the filter's
 * kind. Pictures and PDF are painted by PageRenderer with the painter scaled from report units to
 * the output resolution, and go through a TempTarget that is committed only after the writing
 * succeeded; workbooks are built from a SheetGrid. A Progress object follows the painted formats
 * page by page. Failures leave as exceptions.
 */
#include "platform/report/ReportExporter.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QThread>

#include "platform/base/AppException.h"
#include "platform/export/TempTarget.h"
#include "platform/img/GifWriter.h"
#include "platform/report/PageRenderer.h"
#include "platform/report/SheetWriters.h"
#include "platform/ui/Prompts.h"

namespace plat::report {

namespace {

// A QCoreApplication without a GUI fails the cast, so console runs count as off the GUI thread and
// show no dialogs.
bool OnGuiThread() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

QByteArray ImageFormat(ExportKind kind) {
  switch (kind) {
    case ExportKind::Jpeg:
      return "jpeg";
    case ExportKind::Png:
      return "png";
    case ExportKind::Bmp:
      return "bmp";
    case ExportKind::Gif:
      return "gif";
    case ExportKind::Tiff:
      return "tiff";
    default:
      return {};
  }
}

void WriteImage(const QImage& image, const ExportFilter& filter, const QString& path) {
  exporter::TempTarget target(path);
  // Qt reads GIF but does not write it, so this format has its own encoder.
  if (filter.Kind == ExportKind::Gif) {
    const QByteArray bytes = img::EncodeGif(image);
    if (bytes.isEmpty() || target.Device().write(bytes) != bytes.size())
      throw FileError(exporter::TempTarget::FailureText(path, QStringLiteral("GIF")));
  } else {
    QImageWriter writer(&target.Device(), ImageFormat(filter.Kind));
    if (filter.Kind == ExportKind::Jpeg) writer.setQuality(filter.JpegQuality);
    if (!writer.write(image)) throw FileError(exporter::TempTarget::FailureText(path, writer.errorString()));
  }
  target.Commit();
}

// Reports progress in a window while a file is written (GUI thread only).
class Progress {
 public:
  // The dialog is not created when unwanted or off the GUI thread, and Step then does nothing. The
  // empty button text leaves out the cancel button.
  Progress(bool show, int steps, QWidget* parent) {
    if (!show || !OnGuiThread()) return;
    m_dialog = std::make_unique<QProgressDialog>(QStringLiteral("正在导出，请稍候......"), QString(), 0,
                                                 steps, parent);
    m_dialog->setWindowTitle(QStringLiteral("导出"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(0);
    m_dialog->setValue(0);
  }
  void Step(int value) {
    if (m_dialog) m_dialog->setValue(value);
  }
  bool Shown() const { return m_dialog != nullptr; }

 private:
  std::unique_ptr<QProgressDialog> m_dialog;
};

void ExportPictures(const std::vector<PreparedPage>& pages, const ExportFilter& filter, Progress& progress) {
  // A resolution of zero or less means 96 dpi.
  const int dpi = filter.Resolution > 0 ? filter.Resolution : 96;
  if (filter.SeparateFiles) {
    const QFileInfo info(filter.FileName);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      QString path = filter.FileName;
      // The first page keeps the given name; for out.png the second becomes out.2.png in the same
      // folder.
      if (i > 0)
        path = info.path() + u'/' + info.completeBaseName() + u'.' + QString::number(i + 1) + u'.' +
               info.suffix();
      WriteImage(PageRenderer::RenderImage(pages[i], dpi), filter, path);
      progress.Step(int(i + 1));
    }
    return;
  }
  const double scale = dpi / kUnitsPerInch;
  // The sum is 64-bit so that a long report does not wrap an int before the limit check below.
  // Pages are rounded one by one, just as y advances later, so the painted pages fill the height
  // exactly.
  qint64 width = 1, height = 0;
  for (const PreparedPage& p : pages) {
    width = qMax<qint64>(width, qRound64(p.size.width() * scale));
    height += qRound64(p.size.height() * scale);
  }
  const int limit = ReportExporter::MaxPictureSide(filter.Kind);
  if (height > limit || width > limit)
    throw ReportError(QStringLiteral("页数太多，无法导出为一张图片（最多 %1 像素高）").arg(limit));
  QImage image(int(width), int(qMax<qint64>(1, height)), QImage::Format_RGB32);
  image.fill(Qt::white);
  // Dots per metre: 96 / 0.0254 is 3779.5, stored as 3780.
  const int dpm = qRound(dpi / 0.0254);
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  QPainter painter(&image);
  double y = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    painter.save();
    painter.translate(0, y);
    painter.scale(scale, scale);
    PageRenderer::Paint(painter, pages[i]);
    painter.restore();
    y += qRound64(pages[i].size.height() * scale);
    progress.Step(int(i + 1));
  }
  // The painter must let go of the image before it is encoded.
  painter.end();
  WriteImage(image, filter, filter.FileName);
}

QString Xml(const QString& text) { return text.toHtmlEscaped(); }

void ExportPdf(const std::vector<PreparedPage>& pages, const ExportFilter& filter, Progress& progress) {
  exporter::TempTarget target(filter.FileName);
  {
    // The inner block destroys the writer before Commit, so the PDF is finished in the device by
    // then.
    QPdfWriter writer(&target.Device());
    writer.setTitle(filter.Title);
    writer.setCreator(filter.Creator);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    writer.setResolution(1200);
    // The arg call with five texts replaces all marks in one pass, so a title that contains %2
    // stays as typed.
    const QString xmp =
        QStringLiteral(
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
            "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
            "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
            "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%2</rdf:li></rdf:Alt></dc:description>"
            "<dc:creator><rdf:Seq><rdf:li>%3</rdf:li></rdf:Seq></dc:creator>"
            "<pdf:Producer>%4</pdf:Producer><xmp:CreatorTool>%5</xmp:CreatorTool>"
            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
            .arg(Xml(filter.Title), Xml(filter.Subject), Xml(filter.Author), Xml(filter.Producer),
                 Xml(filter.Creator));
    writer.setDocumentXmpMetadata(xmp.toUtf8());
    auto layoutOf = [](const PreparedPage& p) {
      // Portrait means that width and height are taken as given, without a swap.
      const QSizeF mm(p.size.width() / kUnitsPerMm, p.size.height() / kUnitsPerMm);
      return QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF());
    };
    // The first page begins with painter.begin, so its size must be set before; later sizes are
    // set before newPage for the same reason.
    if (!pages.empty()) writer.setPageLayout(layoutOf(pages.front()));
    QPainter painter;
    if (!painter.begin(&writer)) throw FileError(exporter::TempTarget::FailureText(filter.FileName, "PDF"));
    const double scale = writer.resolution() / kUnitsPerInch;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (i > 0) {
        writer.setPageLayout(layoutOf(pages[i]));
        writer.newPage();
      }
      painter.save();
      painter.scale(scale, scale);
      PageRenderer::Paint(painter, pages[i]);
      painter.restore();
      progress.Step(int(i + 1));
    }
    painter.end();
  }
  target.Commit();
}

}  // namespace

// At 96 dpi an A4 page is about 1123 pixels high, so a JPEG stack holds 58 pages and a 59th makes
// ExportPictures throw.
int ReportExporter::MaxPictureSide(ExportKind kind) {
  switch (kind) {
    case ExportKind::Jpeg:
      return 65500;
    case ExportKind::Gif:
      return 65535;
    default:
      return 32767 * 4;  // QImage's own limits and memory
  }
}

bool ReportExporter::Export(const std::vector<PreparedPage>& pages, ExportFilter& filter, QWidget* parent) {
  if (filter.ShowDialog && OnGuiThread()) {
    const ui::SaveChoice choice =
        ui::Prompt::SaveFile(filter.FileName, filter.DialogFilter(), filter.Extension().mid(1));
    if (!choice.accepted || choice.path.isEmpty()) return false;
    // The chosen path is written back to the caller's filter.
    filter.FileName = choice.path;
  }
  if (filter.FileName.isEmpty()) throw FileError(QStringLiteral("没有指定导出文件名"));
  if (pages.empty()) throw ReportError(QStringLiteral("报表没有可导出的页面"));
  Progress progress(filter.ShowProgress, int(pages.size()), parent);
  if (filter.IsPicture()) {
    ExportPictures(pages, filter, progress);
  } else if (filter.Kind == ExportKind::Pdf) {
    ExportPdf(pages, filter, progress);
  } else {
    // The grid covers all pages at once, so progress goes to the end in one step.
    const SheetGrid grid = SheetGrid::Build(pages);
    if (filter.Kind == ExportKind::Xls)
      WriteXlsSheet(grid, filter.FileName);
    else
      WriteXlsxSheet(grid, filter.FileName);
    progress.Step(int(pages.size()));
  }
  return true;
}

}  // namespace plat::report
