#pragma once
// A spinning ring of sectors shown while work runs (the wait panel's AID_Content).
#include <QTimer>
#include <QWidget>

namespace plat::ui {

class ActivityIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit ActivityIndicator(QWidget* parent = nullptr);

  void SetAnimate(bool on);
  bool Animate() const { return m_timer.isActive(); }
  void SetColor(const QColor& color);
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static constexpr int kSectors = 12;
  QTimer m_timer;
  int m_step = 0;
  QColor m_color = Qt::white;
};

}  // namespace plat::ui
