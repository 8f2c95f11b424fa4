/*
 * Takes still pictures from a camera and collects them as PNG files for the dialog that opened it.
 * Showing the window reads the remembered choices and starts the camera; when it reports that it
 * is running, the resolution box is filled and the remembered size applied. A capture puts one
 * frame into m_frame, and saving writes that frame, adds its path to CameraFiles and empties it
 * again. The opener reads CameraSaved and CameraFiles after the run, and closing stores the chosen
 * resolution.
 */
#include "attachments/TFrm_Clt_PicFile5.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "attachments/AttachmentNames.h"
#include "attachments/AttachmentStore.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/fs/Files.h"
#include "platform/img/Image.h"
#include "platform/os/IniFile.h"
#include "platform/ui/Prompts.h"

namespace attachments {

using plat::ui::Prompt;

namespace {
const QString kSection = QStringLiteral("Camera_Cfg");
const QString kCameraErrorCode = QStringLiteral("PicFile5_10000");
// A function rather than a constant, so the base directory is read at the time of use and not
// during static initialization.
QString ConfigPath() { return core::AppBaseDir.Get() + QStringLiteral("/config.ini"); }
}  // namespace

// The camera is made in the initializer list because the body already asks it for its live view.
TFrm_Clt_PicFile5::TFrm_Clt_PicFile5(QWidget* owner) : AttachmentDialog(owner), m_camera(MakeCamera()) {
  setObjectName(QStringLiteral("TFrm_Clt_PicFile5"));
  setWindowTitle(QStringLiteral("图像采集"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  top->addStretch(1);
  SpBtClose =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出"), this);
  SpBtClose->setObjectName(QStringLiteral("SpBtClose"));
  SpBtClose->setFixedSize(80, 36);
  SpBtClose->setAutoDefault(false);
  top->addWidget(SpBtClose);
  layout->addLayout(top);

  auto* grid = new QGridLayout();
  auto* live = new QWidget(this);
  auto* stack = new QStackedLayout(live);
  LiveView = m_camera->LiveView(live);
  LB_NoDevice = new QLabel(live);
  LB_NoDevice->setObjectName(QStringLiteral("LB_NoDevice"));
  LB_NoDevice->setAlignment(Qt::AlignCenter);
  LB_NoDevice->setWordWrap(true);
  LB_NoDevice->setStyleSheet(QStringLiteral("background:#202020;color:white;font-size:16px;padding:20px;"));
  stack->addWidget(LiveView);
  stack->addWidget(LB_NoDevice);
  // The notice covers the live view until ShowState sees a running or paused camera.
  stack->setCurrentWidget(LB_NoDevice);
  cxImage1 = new QLabel(this);
  cxImage1->setObjectName(QStringLiteral("cxImage1"));
  cxImage1->setAlignment(Qt::AlignCenter);
  cxImage1->setFrameShape(QFrame::StyledPanel);
  cxImage1->setCursor(Qt::PointingHandCursor);
  // Without this small minimum a label holding a pixmap would not shrink below the picture, and
  // the window could not be made smaller after a capture.
  cxImage1->setMinimumSize(1, 1);
  Box_Resolutions = new QComboBox(this);
  Box_Resolutions->setObjectName(QStringLiteral("Box_Resolutions"));
  Box_Resolutions->hide();
  SpeedButton1 = new QPushButton(QStringLiteral("1、开启摄像头"), this);
  SpeedButton4 = new QPushButton(QStringLiteral("2、截图>>"), this);
  SpeedButton3 = new QPushButton(QStringLiteral("3、保存当前截图"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
  SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
  auto* middle = new QVBoxLayout();
  middle->addWidget(Box_Resolutions);
  middle->addStretch(1);
  for (QPushButton* b : {SpeedButton1, SpeedButton4, SpeedButton3}) {
    b->setAutoDefault(false);
    b->setMinimumHeight(36);
    middle->addWidget(b);
    middle->addSpacing(10);
  }
  middle->addStretch(2);
  grid->addWidget(live, 0, 0);
  grid->addLayout(middle, 0, 1);
  grid->addWidget(cxImage1, 0, 2);
  // The live view and the captured picture share the width equally, with half as much for the
  // buttons: about 400, 200 and 400 of 1000 pixels.
  grid->setColumnStretch(0, 40);
  grid->setColumnStretch(1, 20);
  grid->setColumnStretch(2, 40);
  layout->addLayout(grid, 1);

  connect(SpBtClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFrm_Clt_PicFile5::SpeedButton1Click);
  connect(SpeedButton4, &QPushButton::clicked, this, &TFrm_Clt_PicFile5::SpeedButton4Click);
  connect(SpeedButton3, &QPushButton::clicked, this, &TFrm_Clt_PicFile5::SpeedButton3Click);
  connect(Box_Resolutions, &QComboBox::currentIndexChanged, this,
          &TFrm_Clt_PicFile5::Box_ResolutionsPropertiesChange);
  connect(m_camera.get(), &CameraControl::StateChanged, this,
          &TFrm_Clt_PicFile5::dxCameraControl1StateChanged);
}

TFrm_Clt_PicFile5::~TFrm_Clt_PicFile5() {
  // Switched off while the child widgets still exist, because a state change would reach a slot
  // that uses them.
  if (m_camera->Active()) m_camera->SetActive(false);
}

// Restores the remembered choices, 0 when there are none, and starts the camera. The resolution is
// not applied here but once the camera is running and its sizes can be listed.
void TFrm_Clt_PicFile5::FormShow() {
  const plat::os::IniFile ini(ConfigPath());
  IniDeviceIndex = ini.ReadInteger(kSection, QStringLiteral("DeviceIndex"), 0);
  IniResolutionIndex = ini.ReadInteger(kSection, QStringLiteral("ResolutionIndex"), 0);
  m_camera->SetDeviceIndex(IniDeviceIndex);
  ShowState(m_camera->CurrentState());
  if (!m_camera->Active()) m_camera->SetActive(true);
  // Shown again after the start, so the panel is right even if no state signal has arrived.
  ShowState(m_camera->CurrentState());
}

void TFrm_Clt_PicFile5::ShowState(CameraControl::State state) {
  // The cast relies on the live view staying in the stacked layout built by the constructor;
  // moving it to another parent would break it.
  auto* stack = static_cast<QStackedLayout*>(LiveView->parentWidget()->layout());
  switch (state) {
    case CameraControl::ccsRunning:
    case CameraControl::ccsPaused:
      stack->setCurrentWidget(LiveView);
      return;
    case CameraControl::ccsNoDevice:
      LB_NoDevice->setText(QStringLiteral("未检测到摄像头！\n请连接摄像头后点击\n【1、开启摄像头】！"));
      break;
    case CameraControl::ccsDeviceIsBusy:
      LB_NoDevice->setText(QStringLiteral("摄像头被占用或无法开启！"));
      break;
    case CameraControl::ccsInitializing:
      LB_NoDevice->setText(QStringLiteral("正在开启摄像头......"));
      break;
    default:
      LB_NoDevice->setText(QStringLiteral("摄像头未开启！"));
      break;
  }
  stack->setCurrentWidget(LB_NoDevice);
}

// Updates the panel on every state and refills the resolution box each time the camera enters the
// running state.
void TFrm_Clt_PicFile5::dxCameraControl1StateChanged(CameraControl::State state) {
  ShowState(state);
  if (state != CameraControl::ccsRunning) return;
  try {
    // Clearing and filling the box changes its current index; blocking the signals keeps the
    // change handler from setting the camera from a half-filled list.
    const QSignalBlocker block(Box_Resolutions);
    Box_Resolutions->clear();
    // A blank entry takes position 0, so the camera's size i sits at position i + 1 and carries
    // that number as its data.
    Box_Resolutions->addItem(QString(), 0);
    const QList<QSize> sizes = m_camera->Resolutions();
    for (int i = 0; i < sizes.size(); ++i)
      Box_Resolutions->addItem(QStringLiteral("%1 x %2").arg(sizes[i].width()).arg(sizes[i].height()), i + 1);
    // Only the blank entry is there, so the camera reported no sizes and its resolution is left
    // alone.
    if (Box_Resolutions->count() < 2) {
      Box_Resolutions->setCurrentIndex(0);
    } else {
      // The remembered value is a box position, not a camera index. With four sizes, 3 is found at
      // position 3 and selects camera index 2, while 9 is not found and falls back to the blank
      // entry and index 0.
      const int position = Box_Resolutions->findData(IniResolutionIndex);
      if (position < 0) {
        Box_Resolutions->setCurrentIndex(0);
        m_camera->SetResolutionIndex(0);
      } else {
        Box_Resolutions->setCurrentIndex(position);
        m_camera->SetResolutionIndex(position <= 1 ? 0 : position - 1);
      }
    }
    Box_Resolutions->show();
  } catch (...) {
    // A camera that cannot tell its sizes keeps the box as filled so far; it
    // still takes pictures at its own size.
    core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
  }
  // Set even when reading the sizes failed; from here on the change handler acts on the user's
  // choice.
  ResolutionsFilled = true;
}

void TFrm_Clt_PicFile5::Box_ResolutionsPropertiesChange() {
  if (!ResolutionsFilled) return;
  if (Box_Resolutions->count() < 2) {
    Box_Resolutions->setCurrentIndex(0);
    return;
  }
  int position = Box_Resolutions->currentIndex();
  if (position < 0) {
    // Setting the index fires this slot again, which ends with the same camera index 0.
    Box_Resolutions->setCurrentIndex(0);
    position = 0;
  }
  // Box positions are one ahead of the camera's indexes because of the blank entry: 0 and 1 both
  // give the first size, 3 gives index 2.
  m_camera->SetResolutionIndex(position <= 1 ? 0 : position - 1);
}

void TFrm_Clt_PicFile5::SpeedButton1Click() {
  // An active camera is left alone unless it has no device; then the click tries again, for a
  // camera plugged in after the window opened.
  if (m_camera->Active() && m_camera->CurrentState() != CameraControl::ccsNoDevice) return;
  try {
    m_camera->SetActive(true);
    ShowState(m_camera->CurrentState());
  } catch (const std::exception& e) {
    core::WriteErrorLog(kCameraErrorCode, core::ExceptionText(e), -1, -1);
    Prompt::Info(QStringLiteral("开启摄像头失败！详细信息：") + core::ShownText(e));
  }
}

void TFrm_Clt_PicFile5::SpeedButton4Click() {
  if (m_camera->CurrentState() != CameraControl::ccsRunning) return;
  QString error;
  if (!m_camera->Capture(&error)) {
    Prompt::Info(QStringLiteral("截图失败！详细信息：") + error);
    return;
  }
  // The frame is kept at full size for saving; only the copy in the label is scaled. In a label of
  // 404 x 304 a 1920 x 1080 frame is shown as 400 x 225.
  m_frame = m_camera->CapturedBitmap();
  cxImage1->setPixmap(QPixmap::fromImage(
      m_frame.scaled(cxImage1->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFrm_Clt_PicFile5::SpeedButton3Click() {
  if (CameraFileCount >= kMaxFiles) {
    Prompt::Info(QStringLiteral("不能超过100张图像！"));
    return;
  }
  if (m_frame.isNull()) {
    Prompt::Info(QStringLiteral("当前无图像！"));
    return;
  }
  plat::fs::ForceDirectories(CameraFolder());
  const QString path = CameraFolder() + MakeAttachmentFileName() + QStringLiteral(".png");
  if (!plat::img::SaveByExtension(m_frame, path)) {
    // The frame is kept after a failed write, so the user can try to save it again.
    Prompt::Info(QStringLiteral("保存失败！"));
    return;
  }
  // The path is listed only after the file has been written.
  CameraFiles << path;
  // Emptying the frame keeps one capture from being saved twice; the next click asks for a new
  // one.
  m_frame = QImage();
  cxImage1->clear();
  ++CameraFileCount;
  CameraSaved = 1;
  Prompt::Info(QStringLiteral("保存成功！"));
}

// Accepting and rejecting both end here in a QDialog, so the choice is stored whichever way the
// window closes. m_closed limits the writing to the first call.
void TFrm_Clt_PicFile5::done(int result) {
  if (!m_closed) {
    m_closed = true;
    try {
      plat::os::IniFile ini(ConfigPath());
      // The resolution is stored as its box position, the same number FormShow reads back; the -1
      // of an empty box becomes 0.
      ini.WriteAll({{kSection, QStringLiteral("DeviceIndex"), QStringLiteral("0")},
                    {kSection, QStringLiteral("ResolutionIndex"),
                     QString::number(qMax(0, Box_Resolutions->currentIndex()))}});
    } catch (...) {
      // The dialog closes all the same; the camera choice is asked again next time.
      core::WriteCaughtErrorLog(kErrorCodeAttachmentFile);
    }
  }
  AttachmentDialog::done(result);
}

}  // namespace attachments

#include "moc_TFrm_Clt_PicFile5.cpp"
