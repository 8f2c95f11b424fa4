// The camera window: the no-device state of this machine and, through a
// stand-in camera that delivers frames, the resolution list, grabbing and
// saving, the 100-picture limit and the remembered settings.
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

#include "AttachFixture.h"
#include "attachments/AttachmentNames.h"
#include "attachments/CameraControl.h"
#include "attachments/TFrm_Clt_PicFile5.h"
#include "platform/os/IniFile.h"
#include "platform/ui/RunModal.h"
#include "platform/ui/ScriptedPrompts.h"

namespace attachtest {
namespace {

using namespace attachments;
using plat::ui::ScriptedPrompts;

// A camera that starts at once and hands out a still picture as its frame.
class StillCamera : public CameraControl {
 public:
  // Returned unchanged by Resolutions(). OpenStill fills it inside the factory, before the window
  // gets hold of the camera, so the window sees the full list from the start.
  QList<QSize> sizes;
  // Keeps the indexes in call order, so a test can check how often the window set a resolution and
  // not just the last value.
  QList<int> resolutionCalls;
  int device = -1;
  bool failCapture = false;

  void SetDeviceIndex(int index) override { device = index; }
  int DeviceIndex() const override { return device; }
  bool Active() const override { return m_active; }
  // There is no start-up delay: the state is already updated when the signal goes out, so a
  // directly connected slot that asks CurrentState() gets the new value.
  void SetActive(bool active) override {
    m_active = active;
    m_state = active ? ccsRunning : ccsInactive;
    emit StateChanged(m_state);
  }
  State CurrentState() const override { return m_state; }
  QList<QSize> Resolutions() const override { return sizes; }
  void SetResolutionIndex(int index) override { resolutionCalls << index; }
  // A failed capture writes the reason through error, which must not be null then, and leaves
  // m_frame as it was.
  bool Capture(QString* error) override {
    if (failCapture) {
      *error = QStringLiteral("设备已断开");
      return false;
    }
    m_frame = QImage(64, 48, QImage::Format_RGB32);
    m_frame.fill(QColor(0x30, 0x80, 0xc0));
    return true;
  }
  QImage CapturedBitmap() const override { return m_frame; }
  QWidget* LiveView(QWidget* parent) override { return new QLabel(QStringLiteral("live"), parent); }

 private:
  bool m_active = false;
  State m_state = ccsInactive;
  QImage m_frame;
};

class AttachCamera : public AttachWindowTest {
 protected:
  void TearDown() override {
    SetCameraFactory({});
    AttachWindowTest::TearDown();
  }
  // A camera window on a stand-in with the given resolutions.
  TFrm_Clt_PicFile5* OpenStill(const QList<QSize>& sizes, StillCamera** camera = nullptr) {
    // The sizes are captured by value because the factory stays installed after OpenStill has
    // returned and the caller's list may be gone.
    SetCameraFactory([sizes] {
      auto still = std::make_unique<StillCamera>();
      still->sizes = sizes;
      return std::unique_ptr<CameraControl>(std::move(still));
    });
    auto* window = new TFrm_Clt_PicFile5();
    m_windows << window;
    // The cast holds because the factory set above makes nothing but StillCamera, and the window
    // has its camera as soon as it is constructed.
    if (camera != nullptr) *camera = static_cast<StillCamera*>(window->dxCameraControl1());
    window->show();
    return window;
  }
  // Call this before the window is opened. The resolution is a position in the window's list,
  // where 0 is the blank entry, and not the camera's own index.
  void WriteConfig(int device, int resolution) {
    plat::os::IniFile(m_app->FilePath("config.ini"))
        .WriteAll({{"Camera_Cfg", "DeviceIndex", QString::number(device)},
                   {"Camera_Cfg", "ResolutionIndex", QString::number(resolution)}});
  }
};

TEST_F(AttachCamera, WithoutACameraTheWindowSaysSoAndGrabsNothing) {
  auto* window = new TFrm_Clt_PicFile5();  // the real cameras of this machine: none
  m_windows << window;
  window->show();
  EXPECT_EQ(window->dxCameraControl1()->CurrentState(), CameraControl::ccsNoDevice);
  EXPECT_TRUE(window->LB_NoDevice->isVisible());
  EXPECT_TRUE(window->LB_NoDevice->text().contains(QStringLiteral("未检测到摄像头")));
  EXPECT_FALSE(window->Box_Resolutions->isVisible());
  window->SpeedButton4Click();  // not running: nothing, no message
  EXPECT_FALSE(window->HasFrame());
  Prompts().ExpectInfo(QStringLiteral("当前无图像！"));
  window->SpeedButton3Click();
  window->SpeedButton1Click();  // trying again finds no camera either
  EXPECT_EQ(window->dxCameraControl1()->CurrentState(), CameraControl::ccsNoDevice);
}

TEST_F(AttachCamera, TheRememberedResolutionIsChosenWhenTheCameraRuns) {
  const QList<QSize> four = {{640, 480}, {800, 600}, {1280, 720}, {1920, 1080}};
  // The blank entry shifts list positions by one: remembered 3 selects entry 3 and sends the
  // camera index 2. With four sizes the valid positions are 0 to 4, so -1 and 5 fall back to the
  // blank entry, which sends index 0.
  const struct {
    int remembered;
    int selected;
    QList<int> calls;
  } cases[] = {{3, 3, {2}}, {1, 1, {0}}, {0, 0, {0}}, {-1, 0, {0}}, {5, 0, {0}}};
  for (const auto& c : cases) {
    // Written anew in each round because closing the window at the end of the round before has
    // overwritten both values.
    WriteConfig(2, c.remembered);
    StillCamera* camera = nullptr;
    TFrm_Clt_PicFile5* window = OpenStill(four, &camera);
    SCOPED_TRACE(c.remembered);
    EXPECT_EQ(camera->device, 2);
    EXPECT_TRUE(window->ResolutionsFilled);
    ASSERT_EQ(window->Box_Resolutions->count(), 5);
    EXPECT_EQ(window->Box_Resolutions->itemText(0), QString());
    EXPECT_EQ(window->Box_Resolutions->itemText(3), QStringLiteral("1280 x 720"));
    EXPECT_EQ(window->Box_Resolutions->currentIndex(), c.selected);
    EXPECT_EQ(camera->resolutionCalls, c.calls);
    window->Box_Resolutions->setCurrentIndex(4);
    EXPECT_EQ(camera->resolutionCalls.last(), 3);
    // Leaving through reject stores the settings too: the list position 4 rather than the camera
    // index 3, and device 0 in place of the 2 written above.
    window->reject();
    plat::os::IniFile ini(m_app->FilePath("config.ini"));
    EXPECT_EQ(ini.ReadInteger("Camera_Cfg", "DeviceIndex", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Camera_Cfg", "ResolutionIndex", -1), 4);
  }
  // A camera without resolutions keeps the blank entry and its own resolution.
  StillCamera* camera = nullptr;
  TFrm_Clt_PicFile5* window = OpenStill({}, &camera);
  EXPECT_EQ(window->Box_Resolutions->count(), 1);
  // The last round left resolution 4 in the settings, yet with nothing to choose from the camera
  // gets no call, not even the index 0 of the blank entry.
  EXPECT_TRUE(camera->resolutionCalls.isEmpty());
}

TEST_F(AttachCamera, GrabbedFramesAreSavedAsPngFilesForTheEditor) {
  StillCamera* camera = nullptr;
  TFrm_Clt_PicFile5* window = OpenStill({{640, 480}}, &camera);
  EXPECT_FALSE(window->LB_NoDevice->isVisible());
  // An empty start makes the file count at the end exact, and the folder has to be created again
  // before the picture can be saved.
  QDir(CameraFolder()).removeRecursively();
  window->SpeedButton4Click();
  ASSERT_TRUE(window->HasFrame());
  // Prompts are queued before the clicks that raise them, in the order they will appear.
  Prompts().ExpectInfo(QStringLiteral("保存成功！")).ExpectInfo(QStringLiteral("当前无图像！"));
  window->SpeedButton3Click();
  window->SpeedButton3Click();  // the box was emptied by the save
  ASSERT_EQ(window->CameraFiles.size(), 1);
  EXPECT_EQ(window->CameraSaved, 1);
  EXPECT_EQ(window->CameraFileCount, 1);
  const QString saved = window->CameraFiles[0];
  EXPECT_TRUE(saved.startsWith(CameraFolder()));
  EXPECT_EQ(QFileInfo(saved).fileName().size(), 42);
  QImageReader reader(saved);
  EXPECT_EQ(reader.format(), QByteArray("png"));
  EXPECT_EQ(reader.size(), QSize(64, 48));

  camera->failCapture = true;
  // The text that Capture put into error appears inside the message.
  Prompts().ExpectInfo(QStringLiteral("截图失败！详细信息：设备已断开！"));
  window->SpeedButton4Click();
  EXPECT_FALSE(window->HasFrame());

  // The hundred-and-first picture is refused, frame or none.
  camera->failCapture = false;
  // Setting the counter replaces a hundred real saves; the limit is checked against it and not
  // against CameraFiles, which holds one entry here.
  window->CameraFileCount = TFrm_Clt_PicFile5::kMaxFiles;
  window->SpeedButton4Click();
  Prompts().ExpectInfo(QStringLiteral("不能超过100张图像！"));
  window->SpeedButton3Click();
  EXPECT_EQ(window->CameraFiles.size(), 1);
  EXPECT_EQ(QDir(CameraFolder()).entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace attachtest
