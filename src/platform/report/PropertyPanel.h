#pragma once
// The designer's property panel: name, text, font, alignment, frame, bounds,
// visibility and, for a band, its dataset. Edits go straight to the object;
// Changed() tells the designer to redraw it.
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace plat::report {

class TfrxComponent;

class PropertyPanel : public QWidget {
 public:
  explicit PropertyPanel(QWidget* parent = nullptr);
  void SetObject(TfrxComponent* object, const QStringList& datasets);
  TfrxComponent* Object() const { return m_object; }
  std::function<void(TfrxComponent*)> Changed;

  QLineEdit* NameEdit() const { return m_name; }
  QPlainTextEdit* TextEdit() const { return m_text; }

 private:
  void Load();
  void Store();
  void ChooseFont();

  TfrxComponent* m_object = nullptr;
  bool m_loading = false;
  QLabel* m_class = nullptr;
  QLineEdit* m_name = nullptr;
  QPlainTextEdit* m_text = nullptr;
  QPushButton* m_font = nullptr;
  QComboBox* m_hAlign = nullptr;
  QComboBox* m_vAlign = nullptr;
  QCheckBox* m_frame = nullptr;
  QCheckBox* m_visible = nullptr;
  QCheckBox* m_autoWidth = nullptr;
  QDoubleSpinBox *m_left = nullptr, *m_top = nullptr, *m_width = nullptr, *m_height = nullptr;
  QComboBox* m_dataset = nullptr;
};

}  // namespace plat::report
