#pragma once
// The base of every object of a report: a name, a class with the report's
// class names ("TfrxMemoView", "TfrxMasterData", ...), an owner that is also
// the container it prints in, the objects it owns in document order, and
// bounds in report units relative to the container.
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "platform/report/ReportTypes.h"

namespace plat::report {

class TfrxReport;

class TfrxComponent {
 public:
  virtual ~TfrxComponent();
  TfrxComponent(const TfrxComponent&) = delete;
  TfrxComponent& operator=(const TfrxComponent&) = delete;

  QString Name;
  double Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = true;

  // The exact class name.
  virtual QString ClassName() const = 0;
  // True when the object is of class `className` or of a class derived from it.
  bool InheritsFrom(const QString& className) const;

  void SetBounds(double left, double top, double width, double height);

  TfrxComponent* Owner() const { return m_owner; }
  TfrxReport* Report() const;
  const std::vector<std::unique_ptr<TfrxComponent>>& Children() const { return m_children; }
  // Takes ownership; the child prints inside this object.
  TfrxComponent* Adopt(std::unique_ptr<TfrxComponent> child);
  // Releases a child (the designer's delete); null when it is not one.
  std::unique_ptr<TfrxComponent> Release(TfrxComponent* child);
  // Every object inside this one, nested ones included, in document order.
  QList<TfrxComponent*> AllObjects() const;
  // The font a child with ParentFont copies; bands and pages have one.
  virtual const ReportFont* ContainerFont() const { return nullptr; }

  // "Memo" + the lowest number not yet used by any object of the report
  // (the class name without its "Tfrx" prefix and "View" suffix).
  void CreateUniqueName();

 protected:
  TfrxComponent() = default;

 private:
  void CollectInto(QList<TfrxComponent*>& out) const;
  TfrxComponent* m_owner = nullptr;
  std::vector<std::unique_ptr<TfrxComponent>> m_children;
};

// The class chain of a report class name ("TfrxMasterData" -> "TfrxDataBand"
// -> "TfrxBand" -> ...), the name itself first; empty for an unknown name.
QStringList ClassChain(const QString& className);

}  // namespace plat::report
