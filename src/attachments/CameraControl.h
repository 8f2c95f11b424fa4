#pragma once
// A camera as the capture window uses it: choose a device, start it, read its
// resolutions, grab one frame. The state follows the camera's own reports;
// a machine without a camera reports ccsNoDevice. The live picture is a
// widget of the implementation.
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

class QWidget;

namespace attachments {

class CameraControl : public QObject {
  Q_OBJECT
 public:
  enum State { ccsInactive, ccsInitializing, ccsRunning, ccsPaused, ccsNoDevice, ccsDeviceIsBusy };

  using QObject::QObject;

  virtual void SetDeviceIndex(int index) = 0;
  virtual int DeviceIndex() const = 0;
  virtual bool Active() const = 0;
  // Starts (or stops) the chosen device; the outcome arrives as a state.
  virtual void SetActive(bool active) = 0;
  virtual State CurrentState() const = 0;
  virtual QList<QSize> Resolutions() const = 0;
  virtual void SetResolutionIndex(int index) = 0;
  // Grabs the current frame; false (and `error` filled) when none came.
  virtual bool Capture(QString* error) = 0;
  virtual QImage CapturedBitmap() const = 0;
  // The live picture, made once with `parent`.
  virtual QWidget* LiveView(QWidget* parent) = 0;

 signals:
  void StateChanged(attachments::CameraControl::State state);
};

using CameraFactory = std::function<std::unique_ptr<CameraControl>()>;

// The cameras of this machine through Qt Multimedia.
std::unique_ptr<CameraControl> MakeSystemCamera();
// The factory the capture window uses; an empty one restores the system camera.
void SetCameraFactory(CameraFactory factory);
std::unique_ptr<CameraControl> MakeCamera();

}  // namespace attachments
