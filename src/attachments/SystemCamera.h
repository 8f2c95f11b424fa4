#pragma once
// The camera control over Qt Multimedia: the video inputs of QMediaDevices,
// a QCamera in a capture session with an image capture and a video widget.
#include <QPointer>

#include "attachments/CameraControl.h"

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoWidget;

namespace attachments {

class SystemCamera : public CameraControl {
  Q_OBJECT
 public:
  explicit SystemCamera(QObject* parent = nullptr);
  ~SystemCamera() override;

  void SetDeviceIndex(int index) override { m_deviceIndex = index; }
  int DeviceIndex() const override { return m_deviceIndex; }
  bool Active() const override { return m_active; }
  void SetActive(bool active) override;
  State CurrentState() const override { return m_state; }
  QList<QSize> Resolutions() const override;
  void SetResolutionIndex(int index) override;
  bool Capture(QString* error) override;
  QImage CapturedBitmap() const override { return m_captured; }
  QWidget* LiveView(QWidget* parent) override;

 private:
  void SetState(State state);

  int m_deviceIndex = 0;
  bool m_active = false;
  State m_state = ccsInactive;
  QImage m_captured;
  QCamera* m_camera = nullptr;
  QMediaCaptureSession* m_session = nullptr;
  QImageCapture* m_capture = nullptr;
  QPointer<QVideoWidget> m_view;
};

}  // namespace attachments
