// The image viewer, the PDF viewer and the media player.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QtEndian>

#include "AttachFixture.h"
#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "attachments/MediaControlBar.h"
#include "attachments/MediaPage.h"
#include "attachments/TFrm_Clt_PicFile2.h"
#include "attachments/TFrm_Clt_PicFilePDF.h"
#include "attachments/TFrm_Clt_PicFileVideo.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"

namespace attachtest {
namespace {

using namespace attachments;
using plat::ui::ScriptedPrompts;

// Adds to the shared fixture a list of the windows a test opens, so that they are closed in one
// place even when an ASSERT leaves the test early.
class AttachViewer : public AttachTest {
 protected:
  // The windows go first, while the program folder and database of the base fixture are still
  // there for them.
  void TearDown() override {
    for (QWidget* w : m_windows) plat::ui::ReleaseWindow(w);
    // The condition is never true, so this waits the full 50 ms and gives work still pending for
    // the windows time to finish before the base is torn down.
    WaitFor([] { return false; }, 50);
    AttachTest::TearDown();
  }
  // Returns the pointer with its own type, so a window can be created, registered and assigned in
  // one expression.
  template <class W>
  W* Keep(W* window) {
    m_windows << window;
    return window;
  }
  // Writes a real one-page A4 document, since the viewer test needs a file that the PDF library
  // accepts.
  QString WritePdf(const QString& name) {
    const QString path = m_scratch->filePath(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("附件 PDF"));
    // Ends the document, so that the file is complete before its path is handed out.
    painter.end();
    return path;
  }
  QList<QWidget*> m_windows;
  const AttachmentOwner m_bill{1, 25, 25};
};

// Walks through opening, zooming, moving and exporting. The calls build on each other: each
// expected zoom or index starts from the state the step before left.
TEST_F(AttachViewer, TheImageViewerStepsThroughThePicturesOnly) {
  AttachmentRows rows = {
      StoreFor(m_bill, WritePicture("1.png", 40, 30)), StoreFor(m_bill, WriteSource("x.pdf", "%PDF")),
      StoreFor(m_bill, WritePicture("2.jpg", 1200, 900)), StoreFor(m_bill, WritePicture("3.bmp", 20, 20))};
  // A "picture" that is none: the viewer says so.
  AttachmentRow fake = Staged(WriteSource("fake.jpg", "not a picture at all"));
  // Storing succeeds although the content is no image; whether it can be shown is found out by the
  // viewer.
  ASSERT_EQ(InsertAttachment(fake, m_bill), QString());
  rows << fake;
  auto* viewer = Keep(new TFrm_Clt_PicFile2());
  viewer->FDM_Master1 = &rows;
  viewer->ShowPicFileId = rows[2].picfileid;
  // The spy is connected before show(), because showing starts the first load and its signal could
  // otherwise be missed.
  QSignalSpy loaded(viewer, &TFrm_Clt_PicFile2::PictureLoaded);
  viewer->resize(900, 600);
  viewer->show();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() == 1; }));
  // Five rows, but x.pdf is left out. fake.jpg counts, since its content is not looked at for
  // this.
  EXPECT_EQ(viewer->PictureTotal, 4);
  // The index counts from 1 and among pictures: 2.jpg is the third row but the second picture.
  EXPECT_EQ(viewer->PictureIndex, 2);
  EXPECT_EQ(viewer->StatusTotal->text(), QStringLiteral("总张数：4"));
  EXPECT_EQ(viewer->StatusIndex->text(), QStringLiteral("当前张：2"));
  EXPECT_EQ(viewer->Picture().size(), QSize(1200, 900));
  EXPECT_DOUBLE_EQ(viewer->StartZoomScale, 0.5);  // larger than the area: starts at half size
  EXPECT_TRUE(viewer->RichEdit1->toPlainText().contains(QStringLiteral("图片名称：\n2.jpg")));

  viewer->ToolButton2Click();
  // One step is 0.1, from the starting 0.5 to 0.6.
  EXPECT_NEAR(viewer->ZoomScale, 0.6, 1e-9);
  for (int i = 0; i < 40; ++i) viewer->ToolButton6Click();
  // Forty steps down from 0.6 would go far below zero; the scale stops at 0.1.
  EXPECT_NEAR(viewer->ZoomScale, 0.1, 1e-9);
  for (int i = 0; i < 40; ++i) viewer->ToolButton2Click();
  // Forty steps up from 0.1 would reach 4.1; the scale stops at 2.9.
  EXPECT_NEAR(viewer->ZoomScale, 2.9, 1e-9);
  viewer->ToolButton9Click();
  // Back to the scale this picture started with, not to 1.0.
  EXPECT_DOUBLE_EQ(viewer->ZoomScale, 0.5);

  viewer->SpBtLast->trigger();
  // The signal also comes for a picture that cannot be read, so waiting for the count works in
  // both cases.
  ASSERT_TRUE(WaitFor([&] { return loaded.count() == 2; }));
  EXPECT_EQ(viewer->PictureIndex, 4);
  EXPECT_FALSE(viewer->HasPicture());
  EXPECT_EQ(viewer->IMG_View->text(), QStringLiteral("无图片或图片格式错误！"));
  EXPECT_FALSE(viewer->SpBtNext->isEnabled());
  viewer->ToolButton2Click();  // no picture: nothing to zoom
  // The scale is back at 1.0 without a picture, and the click must not move it.
  EXPECT_DOUBLE_EQ(viewer->ZoomScale, 1.0);

  viewer->SpBtFirst->trigger();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() == 3; }));
  EXPECT_EQ(viewer->CurrentPicFileId(), rows[0].picfileid);
  // 40x30 fits into the area, so it starts at full size, unlike 2.jpg.
  EXPECT_DOUBLE_EQ(viewer->ZoomScale, 1.0);
  EXPECT_FALSE(viewer->SpBtPrior->isEnabled());

  // Export writes the picture shown under the chosen name.
  ScriptedPrompts::Scope prompts;
  const QString target = m_scratch->filePath("out.png");
  // The answer to the save dialog has to be queued before the click that opens the dialog.
  prompts->ExpectSaveFile({target, 1, true});
  viewer->ToolButton5Click();
  // 40x30 is the size of 1.png, the picture that SpBtFirst moved to.
  EXPECT_EQ(QImage(target).size(), QSize(40, 30));
}

TEST_F(AttachViewer, TheImageViewerShowsOneUnsavedFileAlone) {
  // broken.png holds just the eight signature bytes of a PNG: it looks right at the start but has
  // no image data. The length is given explicitly to the byte array.
  const struct {
    QString path;
    bool picture;
  } cases[] = {{WritePicture("new.png", 30, 20), true},
               {WriteSource("broken.png", QByteArray("\x89PNG\r\n\x1a\n", 8)), false},
               {WriteSource("empty.jpg", QByteArray()), false}};
  for (const auto& c : cases) {
    auto* viewer = Keep(new TFrm_Clt_PicFile2());
    // A path instead of a row list: the viewer then has no neighbours to step to and no stored
    // details to show.
    viewer->SingleFilePath = c.path;
    QSignalSpy loaded(viewer, &TFrm_Clt_PicFile2::PictureLoaded);
    viewer->show();
    ASSERT_TRUE(WaitFor([&] { return loaded.count() == 1; }));
    EXPECT_EQ(viewer->HasPicture(), c.picture) << c.path.toStdString();
    EXPECT_EQ(viewer->IMG_View->text(), c.picture ? QString() : QStringLiteral("无图片或图片格式错误！"));
    // Moving, export and details belong to stored rows and are hidden; zooming works on any
    // picture and stays.
    EXPECT_FALSE(viewer->SpBtNext->isVisible());
    EXPECT_FALSE(viewer->ToolButton5->isVisible());
    EXPECT_FALSE(viewer->RichEdit1->isVisible());
    EXPECT_TRUE(viewer->ToolButton2->isVisible());
  }
}

TEST_F(AttachViewer, ThePdfViewerOpensGoodFilesAndRefusesBrokenOnes) {
  const QString good = WritePdf("good.pdf");
  QFile whole(good);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  // The truncated case keeps the first third of the bytes. A PDF has its cross-reference data at
  // the end, so that part is lost.
  const struct {
    const char* name;
    QByteArray data;
    bool shown;
  } cases[] = {{"fine.pdf", bytes, true},
               {"truncated.pdf", bytes.left(bytes.size() / 3), false},
               {"empty.pdf", QByteArray(), false},
               {"text.pdf", QByteArray("just text"), false}};
  AttachmentRows rows;
  for (const auto& c : cases) {
    // An empty file is never stored now; a book of an earlier version may hold one.
    rows << StoreFor(m_bill, WriteSource(QString::fromUtf8(c.name), c.data.isEmpty() ? "-" : c.data));
    if (c.data.isEmpty()) {
      // Cuts the stored file to nothing after the row exists, which gives a row whose file is
      // empty.
      ASSERT_TRUE(QFile(StoredPath(rows.last().filename)).resize(0));
    }
  }
  for (int i = 0; i < rows.size(); ++i) {
    auto* viewer = Keep(new TFrm_Clt_PicFilePDF());
    viewer->FDM_Master1 = &rows;
    viewer->FileName = rows[i].filename;
    viewer->PicFileId = rows[i].picfileid;
    QSignalSpy loaded(viewer, &TFrm_Clt_PicFilePDF::DocumentLoaded);
    viewer->show();
    // DocumentLoaded is also emitted for a file that cannot be opened; the checks below tell the
    // outcomes apart.
    ASSERT_TRUE(WaitFor([&] { return loaded.count() == 1; }));
    EXPECT_EQ(viewer->DocumentShown(), cases[i].shown) << cases[i].name;
    EXPECT_EQ(viewer->LB_Message->isVisible(), !cases[i].shown) << cases[i].name;
    // The details come from the row, so they are shown for broken files too.
    EXPECT_TRUE(viewer->RichEdit1->toPlainText().contains(QStringLiteral("文件名称：\n") +
                                                          QString::fromUtf8(cases[i].name)));
  }

  // An editor row not saved yet: the source file, without tool bar and details.
  auto* viewer = Keep(new TFrm_Clt_PicFilePDF());
  viewer->SourcePath = good;
  // No stored file has this name, so a document on show can only have come from SourcePath.
  viewer->FileName = QStringLiteral("never-stored.pdf");
  QSignalSpy loaded(viewer, &TFrm_Clt_PicFilePDF::DocumentLoaded);
  viewer->show();
  ASSERT_TRUE(WaitFor([&] { return loaded.count() == 1; }));
  EXPECT_TRUE(viewer->DocumentShown());
  EXPECT_FALSE(viewer->ToolBar1->isVisible());
  EXPECT_FALSE(viewer->RichEdit1->isVisible());
}

// The player page cannot be written (a file holds its folder's name): the
// status bar says why, the error log keeps the library's text, the copy plays.
TEST_F(AttachViewer, AnUnwrittenPlayerPageIsToldAndLogged) {
  AttachmentRows rows = {StoreFor(m_bill, WriteSource("clip.mp4", "video bytes"))};
  QFile blocker(m_app->FilePath("MyWeb"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto* player = Keep(new TFrm_Clt_PicFileVideo());
  player->FDM_Master1 = &rows;
  player->FileName = rows[0].filename;
  player->PicFileId = rows[0].picfileid;
  player->show();
  // The copy does not depend on the page: it is in place although the page could not be written.
  EXPECT_EQ(player->PlayingCopy(), VideoFolder() + rows[0].filename);
  const QString told = player->findChild<QStatusBar*>()->currentMessage();
  EXPECT_TRUE(told.contains(QStringLiteral("MyWeb"))) << told.toStdString();
  // The message closes as a full Chinese sentence, so no raw library text hangs on its end.
  EXPECT_TRUE(told.endsWith(QStringLiteral("！"))) << told.toStdString();
  const QStringList log = LogEntries();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].contains(attachments::kMediaPageErrorCode)) << log[0].toStdString();
}

// Steps through a mixed list and checks at each stop which copy is played, what the page says, or
// which notice is shown.
TEST_F(AttachViewer, TheMediaPlayerPlaysACopyUnderTheShownRowsOwnName) {
  AttachmentRows rows = {
      StoreFor(m_bill, WriteSource("clip.mp4", "video bytes")), StoreFor(m_bill, WritePicture("p.png", 5, 5)),
      StoreFor(m_bill, WriteSource("song.MP3", "audio bytes")),
      StoreFor(m_bill, WriteSource("anim.swf", "FWS")), StoreFor(m_bill, WriteSource("lost.wav", "w"))};
  // The row stays in the list and is counted, but it has nothing to play.
  QFile::remove(StoredPath(rows[4].filename));
  auto* player = Keep(new TFrm_Clt_PicFileVideo());
  player->FDM_Master1 = &rows;
  player->FileName = rows[0].filename;
  player->PicFileId = rows[0].picfileid;
  player->show();
  // Four of five: p.png is no media file, while lost.wav counts in spite of its missing file.
  EXPECT_EQ(player->RecordTotal, 4);
  EXPECT_EQ(player->StatusTotal->text(), QStringLiteral("总条数：4"));
  EXPECT_EQ(player->StatusIndex->text(), QStringLiteral("当前条：1"));
  EXPECT_EQ(player->PlayingCopy(), VideoFolder() + rows[0].filename);

  player->SpBtNext->trigger();
  // The audio row is copied under its own name, so the copy carries ".mp3".
  EXPECT_EQ(player->PlayingCopy(), VideoFolder() + rows[2].filename);
  EXPECT_TRUE(player->PlayingCopy().endsWith(QStringLiteral(".mp3")));
  QFile copy(player->PlayingCopy());
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("audio bytes"));
  // The page of the row shown names that copy.
  QFile page(m_app->FilePath("MyWeb/video.html"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  EXPECT_TRUE(html.contains(QStringLiteral("<embed src=\"") + player->PlayingCopy() + QStringLiteral("\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Zoravin在线播放视频/音频/Flash</title>")));
  EXPECT_FALSE(html.contains(QLatin1Char('$')));

  player->SpBtNext->trigger();
  // The swf file is stored and present, but the player offers the notice instead of playing it.
  EXPECT_EQ(player->ViewStack->currentWidget(), player->LB_Notice);
  EXPECT_TRUE(player->LB_Notice->text().contains(
      QStringLiteral("若该视频/音频/Flash不能正常在线播放，请导出后再播放！！！")));

  ScriptedPrompts::Scope prompts;
  const QString target = m_scratch->filePath("export.swf");
  prompts->ExpectSaveFile({target, 1, true});
  player->ToolButton5Click();
  // The dialog's filter follows the file shown, with the extension in lower and upper case.
  EXPECT_EQ(prompts->Log().last().title, QStringLiteral("视频文件|*.swf;*.SWF"));
  EXPECT_TRUE(QFile::exists(target));

  player->SpBtLast->trigger();
  EXPECT_EQ(player->LB_Notice->text(), QStringLiteral("视频不存在！"));
  // With no stored file, export answers with this message and opens no save dialog, so none is
  // scripted.
  prompts->ExpectInfo(QStringLiteral("视频不存在！"));
  player->ToolButton5Click();
  // Nothing left in the queue proves that the message was really shown.
  EXPECT_EQ(prompts->Pending(), 0);
}

// Two seconds of a quiet tone as 8 kHz 16-bit mono PCM.
QByteArray TwoSecondWave() {
  const int rate = 8000;
  const int samples = 2 * rate;
  QByteArray data(samples * 2, Qt::Uninitialized);
  // A square wave: the sign changes after 20 samples, so a full period is 40 samples, or 200 Hz at
  // this rate.
  for (int i = 0; i < samples; ++i)
    qToLittleEndian<qint16>(qint16((i / 20 % 2) ? 800 : -800), data.data() + 2 * i);
  QByteArray wave("RIFF");
  // WAV fields are little-endian; converting explicitly gives the same bytes on any host.
  auto u32 = [&wave](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    wave.append(b, 4);
  };
  auto u16 = [&wave](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    wave.append(b, 2);
  };
  // The size of what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the data
  // chunk's header, then the samples. That makes 32036.
  u32(36 + data.size());
  wave += "WAVEfmt ";
  // Length of the format chunk's body, the six fields up to the bits per sample.
  u32(16);
  // Format 1 is uncompressed PCM; the next 1 is the number of channels.
  u16(1);
  u16(1);
  u32(rate);
  // Bytes per second: 8000 samples of two bytes on one channel, 16000.
  u32(rate * 2);
  u16(2);
  u16(16);
  wave += "data";
  u32(data.size());
  return wave + data;
}

// A file the player cannot read shows the notice with its export link, not a black pane, and
// the controls wait for a file they can play.
// With ATTACH_SCREENSHOTS set to a folder, the player is grabbed there as a PNG
// at the size it opens with.
void GrabForLooking(QWidget* window, const char* name) {
  const QString folder = qEnvironmentVariable("ATTACH_SCREENSHOTS");
  // Without the variable the helper does nothing, so ordinary runs neither wait nor write
  // pictures.
  if (folder.isEmpty()) return;
  // Lets the window finish its layout and painting before it is grabbed.
  QTest::qWait(200);
  window->grab().save(folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".png"));
}

TEST_F(AttachViewer, AFileThePlayerCannotPlayShowsTheNoticeWithItsExportLink) {
  AttachmentRows rows = {StoreFor(m_bill, WriteSource("broken.mp4", QByteArray(4096, 'x')))};
  auto* player = Keep(new TFrm_Clt_PicFileVideo());
  QSignalSpy unplayable(player, &TFrm_Clt_PicFileVideo::Unplayable);
  // FileName is not set here; the id alone has to be enough to find the row.
  player->FDM_Master1 = &rows;
  player->PicFileId = rows[0].picfileid;
  player->show();
  // The media backend reports its failure later and perhaps more than once, hence the long wait
  // and the test for more than zero.
  ASSERT_TRUE(WaitFor([&] { return unplayable.count() > 0; }, 15000)) << "no failure reported";
  EXPECT_EQ(player->ViewStack->currentWidget(), player->LB_Notice);
  EXPECT_TRUE(player->LB_Notice->text().contains(
      QStringLiteral("若该视频/音频/Flash不能正常在线播放，请导出后再播放！！！")));
  EXPECT_TRUE(player->LB_Notice->text().contains(QStringLiteral("href=\"ShowForm_DC\"")));
  EXPECT_FALSE(player->Controls->isEnabled());
  GrabForLooking(player, "player_unplayable");
  // The link exports the file as it is.
  ScriptedPrompts::Scope prompts;
  const QString target = m_scratch->filePath("kept.mp4");
  prompts->ExpectSaveFile({target, 1, true});
  // Emits the label's signal directly, in place of a mouse click whose position would depend on
  // the text layout.
  emit player->LB_Notice->linkActivated(QStringLiteral("ShowForm_DC"));
  EXPECT_TRUE(QFile::exists(target));
}

TEST_F(AttachViewer, TheMediaPlayerPlaysPausesReplaysAndShowsThePosition) {
  AttachmentRows rows = {StoreFor(m_bill, WriteSource("tone.wav", TwoSecondWave()))};
  auto* player = Keep(new TFrm_Clt_PicFileVideo());
  player->FDM_Master1 = &rows;
  player->PicFileId = rows[0].picfileid;
  player->show();
  MediaControlBar* bar = player->Controls;
  // Waits for either outcome: a known duration, or controls switched off because the file cannot
  // be played. A timeout without a duration also leads to the skip, unless the controls are still
  // enabled.
  if (!WaitFor([&] { return player->Player->duration() > 0 || !player->Controls->isEnabled(); }, 15000) ||
      !bar->isEnabled()) {
    GTEST_SKIP() << "no media backend that plays sound on this machine: "
                 << player->Player->errorString().toStdString();
  }
  // Backends may round the length of the stream, so 50 ms either way are allowed.
  EXPECT_NEAR(double(player->Player->duration()), 2000.0, 50.0);
  // The slider counts in milliseconds, so its value can be used as a position without conversion.
  EXPECT_EQ(bar->TrackPosition->maximum(), int(player->Player->duration()));
  EXPECT_TRUE(bar->LB_Time->text().endsWith(QStringLiteral(" / 00:02")))
      << bar->LB_Time->text().toStdString();
  ASSERT_TRUE(WaitFor([&] { return player->Player->playbackState() == QMediaPlayer::PlayingState; }));
  // The button names what a click will do, not the present state: it offers pause while the file
  // plays.
  EXPECT_EQ(bar->BtnPlayPause->text(), QStringLiteral("暂停"));
  GrabForLooking(player, "player_playing");

  bar->BtnPlayPause->click();
  EXPECT_EQ(player->Player->playbackState(), QMediaPlayer::PausedState);
  EXPECT_EQ(bar->BtnPlayPause->text(), QStringLiteral("播放"));
  bar->BtnPlayPause->click();
  EXPECT_EQ(player->Player->playbackState(), QMediaPlayer::PlayingState);

  // A click on the bar seeks to the place clicked.
  bar->BtnPlayPause->click();
  QSlider* slider = bar->TrackPosition;
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
  // Three quarters of 2000 ms is 1500; the lower mark of 1200 leaves room for the slider's handle
  // and margins.
  EXPECT_TRUE(WaitFor([&] { return player->Player->position() > 1200; }, 3000)) << player->Player->position();
  bar->BtnPlayPause->click();

  // Played to its end, replay starts it again from the start.
  player->Player->setPosition(1900);
  ASSERT_TRUE(WaitFor([&] { return player->Player->playbackState() == QMediaPlayer::StoppedState; }, 5000));
  EXPECT_EQ(bar->BtnPlayPause->text(), QStringLiteral("播放"));
  bar->BtnReplay->click();
  EXPECT_EQ(player->Player->playbackState(), QMediaPlayer::PlayingState);
  // A replay that went on from the old place would be near 1900; below 1000 means it began again.
  EXPECT_LT(player->Player->position(), 1000);
}

// A click on the bar moves the position to the place clicked (not a page
// towards it), whether or not a media backend plays here.
TEST(AttachMediaControls, AClickOnTheBarGoesToThePlaceClicked) {
  QMediaPlayer media;
  // The file does not exist, so no duration arrives and the slider has to be set up by hand below.
  media.setSource(QUrl::fromLocalFile(QStringLiteral("/nonexistent/tone.wav")));
  QWidget host;
  // Declared after the player and its parent, so it is destroyed before both; a parent destroyed
  // first would try to delete this stack object.
  MediaControlBar bar(&media, &host);
  host.resize(500, 40);
  bar.resize(500, 40);
  host.show();
  // Lets the show and layout events run, so that the slider has its real width when the click
  // position is worked out.
  QCoreApplication::processEvents();
  // A disabled slider ignores the mouse, and there is no playable file here to enable it.
  bar.TrackPosition->setEnabled(true);
  bar.TrackPosition->setRange(0, 10000);
  QSlider* slider = bar.TrackPosition;
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
  // Three quarters of 10000 is 7500; the tolerance covers the width of the handle and the style's
  // margins.
  EXPECT_NEAR(slider->value(), 7500, 600);
}

TEST(AttachMediaControls, TimesReadAsMinutesAndSeconds) {
  // Part seconds are cut off, not rounded: 999 ms is still 00:00. Negative times read as zero.
  // Hours appear from 3600000 ms on and are not padded: 14461000 ms is 4 hours, 1 minute and 1
  // second.
  const struct {
    qint64 ms;
    const char* text;
  } cases[] = {{-5, "00:00"},
               {0, "00:00"},
               {999, "00:00"},
               {65000, "01:05"},
               {3599000, "59:59"},
               {3600000, "1:00:00"},
               {4 * 3600000 + 61000, "4:01:01"}};
  for (const auto& c : cases) EXPECT_EQ(MediaControlBar::TimeText(c.ms), QString::fromUtf8(c.text)) << c.ms;
}

TEST(AttachMediaPage, OnlyPagesLoadAndThePageLinkExports) {
  // The export link is recognised both bare and resolved against the page's folder. An .html
  // ending is not enough to open an address: the web page is refused although its ending fits,
  // while local paths in both styles are opened.
  const struct {
    const char* url;
    MediaLink action;
  } cases[] = {
      {"/data/MyWeb/video.html", MediaLink::Open}, {"C:\\prog\\MyWeb\\video.html", MediaLink::Open},
      {"ShowForm_DC", MediaLink::Export},          {"file:///data/MyWeb/ShowForm_DC", MediaLink::Export},
      {"https://example.com/", MediaLink::Refuse}, {"https://example.com/page.HTML", MediaLink::Refuse},
      {"/tmp/evil.sh", MediaLink::Refuse}};
  for (const auto& c : cases) EXPECT_EQ(MediaLinkAction(QString::fromUtf8(c.url)), c.action) << c.url;
}

}  // namespace
}  // namespace attachtest
