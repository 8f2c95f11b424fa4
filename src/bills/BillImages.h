#pragma once
// The image lists the document lists draw with: the bill states (0 normal,
// 1 audited, 2 void), the print states (0 not printed, 1 printed) and the
// date tree (0 a node, 1 the root or selected node). Shipped as pictures
// inside the program. GUI thread.
#include <QIcon>
#include <QList>

namespace bills {

QList<QIcon> BillStatusImages();
QList<QIcon> PrintStatusImages();
QList<QIcon> TreeImages();

}  // namespace bills
