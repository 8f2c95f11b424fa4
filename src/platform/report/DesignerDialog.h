#pragma once
// The report designer: the page's bands as strips with their objects, tools
// to add text, picture and line objects, a property panel, the fields of the
// report datasets (drag one onto a text or a band), the registered functions
// by category with their descriptions, preview and save. Edits change the
// report in memory; only "保存" writes the template file.
#include <QDialog>

class QComboBox;
class QGraphicsScene;
class QGraphicsView;
class QTreeWidget;

namespace plat::report {

class BandStrip;
class ObjectItem;
class PropertyPanel;
class TfrxBand;
class TfrxComponent;
class TfrxPage;
class TfrxReport;

class DesignerDialog : public QDialog {
 public:
  explicit DesignerDialog(TfrxReport& report, QWidget* parent = nullptr);
  ~DesignerDialog() override;

  // The tools, also used by tests.
  TfrxComponent* AddMemo(TfrxBand* band = nullptr, const QPointF& at = {8, 8},
                         const QString& text = QString());
  TfrxComponent* AddPicture(TfrxBand* band = nullptr, const QString& path = QString());
  TfrxComponent* AddLine(TfrxBand* band = nullptr);
  void DeleteSelected();
  bool Save();
  void Preview();
  // Text a field of a dataset gives when dropped: [frxDBDataset1."单据编号"].
  static QString FieldExpression(const QString& dataset, const QString& field);
  // A field dropped at a scene point: onto a text it is appended there, onto a
  // band body a new text holding it is made. Returns the text object or null.
  TfrxComponent* DropField(const QString& expression, const QPointF& scenePos);

  void Select(TfrxComponent* object);
  TfrxComponent* Selected() const;
  PropertyPanel* Properties() const { return m_properties; }
  QTreeWidget* FieldTree() const { return m_fields; }
  QTreeWidget* FunctionTree() const { return m_functions; }
  QGraphicsScene* Scene() const { return m_scene; }
  ObjectItem* ItemOf(TfrxComponent* object) const;
  BandStrip* StripOf(TfrxBand* band) const;

 private:
  void BuildScene();
  void FillFields();
  void FillFunctions();
  TfrxPage* Page() const;
  TfrxBand* TargetBand(TfrxBand* band) const;
  TfrxComponent* Place(std::unique_ptr<TfrxComponent> object, TfrxBand* band);
  void SelectionChanged();

  TfrxReport& m_report;
  int m_pageIndex = 0;
  QGraphicsScene* m_scene = nullptr;
  QGraphicsView* m_view = nullptr;
  PropertyPanel* m_properties = nullptr;
  QTreeWidget* m_fields = nullptr;
  QTreeWidget* m_functions = nullptr;
  QComboBox* m_pages = nullptr;
  bool m_rebuilding = false;
};

}  // namespace plat::report
