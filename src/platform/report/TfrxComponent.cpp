/*
 * Keeps the tree of report objects and answers questions about it. Ownership runs down through the
 * child vectors while a raw owner pointer runs up, and adopting or releasing a child changes both
 * sides together. The upward path leads to the report; the downward one lists objects and finds
 * free names. Class questions go to a fixed table of names, not to C++ types.
 */
#include "platform/report/TfrxComponent.h"

#include <QHash>
#include <QSet>

#include "platform/report/TfrxReport.h"

namespace plat::report {

namespace {

// Each key is a known class. A class missing here gets an empty chain, so InheritsFrom denies even
// its own name.
const QHash<QString, QString>& ParentClasses() {
  static const QHash<QString, QString> parents{
      {"TfrxComponent", ""},
      {"TfrxReport", "TfrxComponent"},
      {"TfrxReportComponent", "TfrxComponent"},
      {"TfrxPage", "TfrxComponent"},
      {"TfrxReportPage", "TfrxPage"},
      {"TfrxBand", "TfrxReportComponent"},
      {"TfrxReportTitle", "TfrxBand"},
      {"TfrxReportSummary", "TfrxBand"},
      {"TfrxPageHeader", "TfrxBand"},
      {"TfrxPageFooter", "TfrxBand"},
      {"TfrxDataBand", "TfrxBand"},
      {"TfrxMasterData", "TfrxDataBand"},
      {"TfrxDetailData", "TfrxDataBand"},
      {"TfrxView", "TfrxReportComponent"},
      {"TfrxCustomMemoView", "TfrxView"},
      {"TfrxMemoView", "TfrxCustomMemoView"},
      {"TfrxPictureView", "TfrxView"},
      {"TfrxLineView", "TfrxView"},
      {"TfrxShapeView", "TfrxView"},
  };
  return parents;
}

QString NameStem(const QString& className) {
  QString stem = className;
  if (stem.startsWith(QLatin1String("Tfrx"))) stem = stem.mid(4);
  if (stem.endsWith(QLatin1String("View"))) stem.chop(4);
  return stem;
}

}  // namespace

QStringList ClassChain(const QString& className) {
  QStringList chain;
  const auto& parents = ParentClasses();
  QString current = className;
  while (!current.isEmpty() && parents.contains(current)) {
    chain << current;
    current = parents.value(current);
  }
  return chain;
}

TfrxComponent::~TfrxComponent() = default;

bool TfrxComponent::InheritsFrom(const QString& className) const {
  return ClassChain(ClassName()).contains(className);
}

void TfrxComponent::SetBounds(double left, double top, double width, double height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

// Works from any depth; null when the topmost owner is not a report, as with an object not yet
// adopted.
TfrxReport* TfrxComponent::Report() const {
  const TfrxComponent* c = this;
  while (c->m_owner) c = c->m_owner;
  return dynamic_cast<TfrxReport*>(const_cast<TfrxComponent*>(c));
}

TfrxComponent* TfrxComponent::Adopt(std::unique_ptr<TfrxComponent> child) {
  child->m_owner = this;
  m_children.push_back(std::move(child));
  return m_children.back().get();
}

// Looks at direct children only. The caller owns the result; dropping it destroys the object with
// everything inside.
std::unique_ptr<TfrxComponent> TfrxComponent::Release(TfrxComponent* child) {
  for (auto it = m_children.begin(); it != m_children.end(); ++it) {
    if (it->get() != child) continue;
    std::unique_ptr<TfrxComponent> out = std::move(*it);
    m_children.erase(it);
    out->m_owner = nullptr;
    return out;
  }
  return nullptr;
}

void TfrxComponent::CollectInto(QList<TfrxComponent*>& out) const {
  for (const auto& child : m_children) {
    out << child.get();
    child->CollectInto(out);
  }
}

QList<TfrxComponent*> TfrxComponent::AllObjects() const {
  QList<TfrxComponent*> out;
  CollectInto(out);
  return out;
}

// Call it after adoption: the search starts at the topmost owner, so a detached object sees only
// its own subtree. Letter case is ignored and gaps are filled: with Memo1 and memo3 taken, the
// next memo becomes Memo2.
void TfrxComponent::CreateUniqueName() {
  const QString stem = NameStem(ClassName());
  const TfrxComponent* root = this;
  while (root->m_owner) root = root->m_owner;
  QSet<QString> used;
  for (TfrxComponent* c : root->AllObjects())
    if (c != this) used.insert(c->Name.toLower());
  for (int n = 1;; ++n) {
    const QString candidate = stem + QString::number(n);
    if (!used.contains(candidate.toLower())) {
      Name = candidate;
      return;
    }
  }
}

}  // namespace plat::report
