/*
 * Loads numbered icon series from the program's embedded resources.
 */
#include "bills/BillImages.h"

#include <QDir>

// Stays outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void InitBillImages() { Q_INIT_RESOURCE(bill_images); }

namespace bills {
namespace {

QList<QIcon> Load(const QString& stem, int count) {
  // A static initialiser, so the resources are registered once, before the first icon is built.
  static const bool ready = (InitBillImages(), true);
  static_cast<void>(ready);
  QList<QIcon> icons;
  for (int i = 0; i < count; ++i) {
    icons << QIcon(QStringLiteral(":/images/%1_%2.png").arg(stem).arg(i));
  }
  return icons;
}

}  // namespace

QList<QIcon> BillStatusImages() { return Load(QStringLiteral("billstate"), 3); }
QList<QIcon> PrintStatusImages() { return Load(QStringLiteral("printstate"), 2); }
QList<QIcon> TreeImages() { return Load(QStringLiteral("tree"), 2); }

}  // namespace bills
