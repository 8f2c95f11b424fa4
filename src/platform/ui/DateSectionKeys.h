#pragma once
// Typing a date into a date box section by section. A date box jumps to its
// next part by itself once a part is typed whole ("2026" for the year, "11"
// for the month); the Tab or the "-" a cashier types after it then means that
// same move and is taken as done, instead of moving once more (Tab would
// leave the box and the day typed next would land in the next field). Every
// other key, and Tab at any other time, works as before.
#include <QObject>
#include <QPointer>

class QCoreApplication;
class QDateTimeEdit;

namespace plat::ui {

class DateSectionKeys : public QObject {
  Q_OBJECT
 public:
  // Installs the filter on the application once; later calls do nothing.
  static void Install(QCoreApplication& app);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;

  QPointer<QDateTimeEdit> m_box;  // the box the last digit went to
  int m_sectionBefore = -1;       // its part before that digit
};

}  // namespace plat::ui
