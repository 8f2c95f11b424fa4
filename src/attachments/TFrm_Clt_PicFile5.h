#pragma once
// The camera window (图像采集): the live picture on the left, the last
// grabbed frame on the right, the resolution list and three steps between
// them. Saved frames go to T_Camera as PNG files; the editor takes them over
// after the window has closed. The device and resolution are remembered in
// config.ini, section Camera_Cfg.
#include <QImage>
#include <QStringList>
#include <memory>

#include "attachments/AttachmentDialog.h"
#include "attachments/CameraControl.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace attachments {

class TFrm_Clt_PicFile5 : public AttachmentDialog {
  Q_OBJECT
 public:
  explicit TFrm_Clt_PicFile5(QWidget* owner = nullptr);
  ~TFrm_Clt_PicFile5() override;

  static constexpr int kMaxFiles = 100;

  bool ResolutionsFilled = false;
  int CameraSaved = 0;
  int CameraFileCount = 0;
  int IniDeviceIndex = 0;
  int IniResolutionIndex = 0;
  QStringList CameraFiles;  // the saved pictures, in order

  CameraControl* dxCameraControl1() const { return m_camera.get(); }
  QWidget* LiveView;
  QLabel* LB_NoDevice;
  QLabel* cxImage1;
  QComboBox* Box_Resolutions;
  QPushButton* SpeedButton1;  // 1、开启摄像头
  QPushButton* SpeedButton4;  // 2、截图>>
  QPushButton* SpeedButton3;  // 3、保存当前截图
  QPushButton* SpBtClose;

  bool HasFrame() const { return !m_frame.isNull(); }

  void SpeedButton1Click();
  void SpeedButton4Click();
  void SpeedButton3Click();
  void Box_ResolutionsPropertiesChange();
  void dxCameraControl1StateChanged(CameraControl::State state);

 protected:
  void FormShow() override;
  void done(int result) override;

 private:
  void ShowState(CameraControl::State state);

  std::unique_ptr<CameraControl> m_camera;
  QImage m_frame;
  bool m_closed = false;
};

}  // namespace attachments
