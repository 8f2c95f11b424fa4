/*
 * Drives a camera through Qt Multimedia and lets the program put another camera implementation in
 * its place through a factory. SetActive builds the camera, session and capture objects on the
 * first activation that finds a device, and Qt's signals then move the state on. Capture needs the
 * running state and turns Qt's asynchronous still capture into a blocking call. LiveView and
 * SetActive may come in either order, since whichever runs second joins the video widget to the
 * session.
 */
#include "attachments/SystemCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QEventLoop>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QTimer>
#include <QVideoWidget>
#include <mutex>

#include "core/ErrorLog.h"

namespace attachments {
namespace {

std::mutex& FactoryLock() {
  static std::mutex mutex;
  return mutex;
}
CameraFactory& Factory() {
  static CameraFactory factory;
  return factory;
}

}  // namespace

std::unique_ptr<CameraControl> MakeSystemCamera() { return std::make_unique<SystemCamera>(); }

void SetCameraFactory(CameraFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryLock());
  Factory() = std::move(factory);
}

std::unique_ptr<CameraControl> MakeCamera() {
  CameraFactory factory;
  {
    std::lock_guard<std::mutex> lock(FactoryLock());
    // The factory is copied under the lock and called after its release, so a factory that itself
    // calls SetCameraFactory does not deadlock on the non-recursive mutex.
    factory = Factory();
  }
  return factory ? factory() : MakeSystemCamera();
}

SystemCamera::SystemCamera(QObject* parent) : CameraControl(parent) {}

SystemCamera::~SystemCamera() {
  // The three objects were created without a Qt parent, so they are freed here, and the camera is
  // stopped while the session is still whole.
  if (m_camera != nullptr) m_camera->stop();
  delete m_capture;
  delete m_session;
  delete m_camera;
}

void SystemCamera::SetState(State state) {
  // Listeners hear of changes only. On switching off, activeChanged may already have set
  // ccsInactive, and the second call then emits nothing.
  if (m_state == state) return;
  m_state = state;
  emit StateChanged(state);
}

void SystemCamera::SetActive(bool active) {
  if (!active) {
    if (m_camera != nullptr) m_camera->stop();
    m_active = false;
    SetState(ccsInactive);
    return;
  }
  const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  // Active() reports what was asked for, not success: it stays true with no device found, so
  // CurrentState has to be read as well.
  m_active = true;
  if (devices.isEmpty()) {
    SetState(ccsNoDevice);
    return;
  }
  // An index outside the list falls back to the first camera: with two devices, index 5 gives
  // device 0.
  const QCameraDevice device = devices.value(m_deviceIndex, devices.first());
  if (m_camera == nullptr) {
    m_camera = new QCamera(device);
    m_session = new QMediaCaptureSession();
    m_capture = new QImageCapture();
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_capture);
    if (m_view) m_session->setVideoOutput(m_view.data());
    connect(m_camera, &QCamera::activeChanged, this,
            [this](bool on) { SetState(on ? ccsRunning : ccsInactive); });
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
      if (error != QCamera::NoError) SetState(ccsDeviceIsBusy);
    });
  }
  SetState(ccsInitializing);
  m_camera->start();
}

// Lists each size once, since several formats can share one resolution. SetResolutionIndex takes
// positions in this same list.
QList<QSize> SystemCamera::Resolutions() const {
  QList<QSize> sizes;
  if (m_camera == nullptr) return sizes;
  for (const QCameraFormat& format : m_camera->cameraDevice().videoFormats()) {
    if (!sizes.contains(format.resolution())) sizes << format.resolution();
  }
  return sizes;
}

void SystemCamera::SetResolutionIndex(int index) {
  if (m_camera == nullptr) return;
  const QList<QSize> sizes = Resolutions();
  if (index < 0 || index >= sizes.size()) return;
  for (const QCameraFormat& format : m_camera->cameraDevice().videoFormats()) {
    if (format.resolution() == sizes[index]) {
      m_camera->setCameraFormat(format);
      return;
    }
  }
}

bool SystemCamera::Capture(QString* error) {
  if (m_capture == nullptr || m_state != ccsRunning) {
    if (error != nullptr) *error = QStringLiteral("摄像头未开启！");
    return false;
  }
  // Qt delivers the frame asynchronously: wait for it, at most five seconds.
  QEventLoop loop;
  QImage frame;
  QString failure;
  const auto got = connect(m_capture, &QImageCapture::imageCaptured, &loop, [&](int, const QImage& image) {
    frame = image;
    loop.quit();
  });
  const auto failed = connect(m_capture, &QImageCapture::errorOccurred, &loop,
                              [&](int, QImageCapture::Error, const QString& text) {
                                // The multimedia library's words go to the error log.
                                core::WriteErrorLog(QStringLiteral("PicFile5_10001"), text, -1, -1);
                                failure = QStringLiteral("摄像头没有送出图像！");
                                loop.quit();
                              });
  // Not a hand-back: the timer is queued on this call's own loop, on this
  // thread; the loop runs until the frame, the failure or the timer ends it,
  // and the timer goes with the loop, before the variables it refers to.
  QTimer::singleShot(5000, &loop, [&] {
    failure = QStringLiteral("等待图像超时！");
    loop.quit();
  });
  m_capture->capture();
  loop.exec();
  disconnect(got);
  disconnect(failed);
  if (frame.isNull()) {
    if (error != nullptr) *error = failure;
    return false;
  }
  // The previous picture is replaced only on success; a failed capture leaves it in
  // CapturedBitmap.
  m_captured = frame;
  return true;
}

// A second call returns the existing widget and ignores its parent argument. When the widget is
// destroyed, the QPointer turns null and the next call builds a new one.
QWidget* SystemCamera::LiveView(QWidget* parent) {
  if (!m_view) {
    m_view = new QVideoWidget(parent);
    if (m_session != nullptr) m_session->setVideoOutput(m_view.data());
  }
  return m_view;
}

}  // namespace attachments

#include "moc_SystemCamera.cpp"
