// Pictures of the attachment windows for a look by eye: run with
// --gtest_also_run_disabled_tests and ATTACH_SHOTS set to a folder.
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTableView>

#include "AttachFixture.h"
#include "attachments/AttachmentStore.h"
#include "attachments/TFrm_Clt_PicFile1.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "attachments/TFrm_Clt_PicFile3.h"
#include "attachments/TFrm_Clt_PicFile5.h"
#include "attachments/TFrm_Clt_PicFilePDF.h"
#include "attachments/TFrm_Clt_PicFileVideo.h"
#include "platform/ui/RunModal.h"

namespace attachtest {
namespace {

using namespace attachments;
using AttachShots = AttachTest;

// Takes the pictures in one run because the viewers work on the rows loaded by the list window.
// The list therefore has to stay alive until the viewers are gone.
TEST_F(AttachShots, DISABLED_Windows) {
  const QString folder = qEnvironmentVariable("ATTACH_SHOTS");
  ASSERT_FALSE(folder.isEmpty());
  QDir().mkpath(folder);
  const AttachmentOwner bill{1, 25, 25};
  const QColor colours[] = {QColor(0xe0, 0x60, 0x40), QColor(0x40, 0xa0, 0x60), QColor(0x30, 0x70, 0xc0)};
  for (int i = 0; i < 3; ++i) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(colours[i]);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(120);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("发票%1").arg(i + 1));
    // Painting has to end before the image is saved below.
    p.end();
    const QString path = m_scratch->filePath(QStringLiteral("发票照片%1.jpg").arg(i + 1));
    image.save(path);
    StoreFor(bill, path);
  }
  const QString pdf = m_scratch->filePath("采购合同.pdf");
  {
    // The block limits the life of painter and writer: they are destroyed in reverse order, which
    // completes the PDF before StoreFor reads it.
    QPdfWriter writer(pdf);
    QPainter p(&writer);
    QFont f = p.font();
    f.setPointSize(28);
    p.setFont(f);
    p.drawText(QPointF(400, 800), QStringLiteral("采购合同 第一页"));
  }
  StoreFor(bill, pdf);
  StoreFor(bill, WriteSource("会议录音.mp3", "ID3 audio"));
  StoreFor(bill, WriteSource("报价单.xlsx", "PK sheet"));
  StoreFor(bill, WriteSource("说明.txt", "text"));

  // grab() renders the widget itself, so other windows on the screen do not get into the picture.
  auto shoot = [&folder](QWidget* w, const char* name) {
    w->grab().save(folder + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".png"));
  };
  auto* list = new TFrm_Clt_PicFile1();
  list->ReferBillKind = 1;
  list->ReferMasterId = list->ReferDetailId = 25;
  // Attached before show(), so a quick load is not missed.
  QSignalSpy loaded(list, &TFrm_Clt_PicFile1::WorkFinished);
  list->show();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0; }));
  list->resize(1000, 640);
  list->dxGalleryControl1->item(1)->setCheckState(Qt::Checked);
  // Lets the new size and the check mark reach the window before it is drawn.
  WaitFor([] { return false; }, 100);
  shoot(list, "list");

  auto* editor = new TFrm_Clt_PicFile3();
  editor->ReferBillKind = 1;
  AttachmentRows staged;
  // The scratch folder holds the seven source files made above, so the indexes 0 to 2 used below
  // exist.
  for (const QString& name : QDir(m_scratch->path()).entryList(QDir::Files))
    staged << NewAttachmentRow(m_scratch->filePath(name), 1);
  // Sets the states by hand to show a saved, a failed and an unsaved row side by side, without
  // running a save.
  staged[0].upstatus = kSaved;
  staged[1].upstatus = kSaveFailed;
  staged[2].remark = QStringLiteral("三月份报销");
  editor->SetStagedRows(staged);
  editor->show();
  editor->resize(1189, 532);
  WaitFor([] { return false; }, 100);
  shoot(editor, "editor");

  auto* viewer = new TFrm_Clt_PicFile2();
  // Lends the viewer a pointer to the list's own rows; they are not copied here.
  viewer->FDM_Master1 = &list->FDM_Master1;
  viewer->ShowPicFileId = list->FDM_Master1[1].picfileid;
  QSignalSpy picture(viewer, &TFrm_Clt_PicFile2::PictureLoaded);
  viewer->resize(1000, 640);
  viewer->show();
  ASSERT_TRUE(WaitFor([&] { return picture.count() > 0; }));
  shoot(viewer, "image_viewer");

  auto* pdfViewer = new TFrm_Clt_PicFilePDF();
  pdfViewer->FDM_Master1 = &list->FDM_Master1;
  // Looks up the one PDF by its type, as its place in the list depends on the sort order.
  for (const AttachmentRow& row : list->FDM_Master1)
    if (row.filetype == QLatin1String(".pdf")) {
      pdfViewer->FileName = row.filename;
      pdfViewer->PicFileId = row.picfileid;
    }
  QSignalSpy document(pdfViewer, &TFrm_Clt_PicFilePDF::DocumentLoaded);
  pdfViewer->resize(1000, 640);
  pdfViewer->show();
  ASSERT_TRUE(WaitFor([&] { return document.count() > 0; }));
  // The signal tells that the document is loaded, not that its page is painted, hence the longer
  // pause.
  WaitFor([] { return false; }, 300);
  shoot(pdfViewer, "pdf_viewer");

  // Gets the rows but no file to play, so there is no load to wait for, just the painting.
  auto* player = new TFrm_Clt_PicFileVideo();
  player->FDM_Master1 = &list->FDM_Master1;
  player->resize(1000, 640);
  player->show();
  WaitFor([] { return false; }, 100);
  shoot(player, "media_player");

  auto* camera = new TFrm_Clt_PicFile5();
  camera->resize(1000, 640);
  camera->show();
  WaitFor([] { return false; }, 100);
  shoot(camera, "camera");

  // The list goes last because the viewers point into its rows. This fixture has no window
  // teardown, so the release is done here.
  for (QWidget* w : std::initializer_list<QWidget*>{camera, player, pdfViewer, viewer, editor, list})
    plat::ui::ReleaseWindow(w);
  // Pumps events so that the deferred deletes are carried out before the test ends.
  WaitFor([] { return false; }, 100);
}

}  // namespace
}  // namespace attachtest
