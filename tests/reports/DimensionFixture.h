#pragma once
// Members of every dimension and bills naming them, written straight into
// their tables, and the figures the statistics must show, summed here over the
// same rows without SQL.
#include <QMap>
#include <QVariant>

#include "StatsFixture.h"
#include "statements/DimensionStatement.h"

namespace plat::db {
class MemTable;
}

namespace statstest {

struct DimBill {
  int type;   // 0 income, 1 expense
  int state;  // 0 valid, 1 audited, 2 void
  QString act;
  QString bill;  // empty: no bill date
  double amount;
  QString account;
  QString item;
  QString department;
  QString op;
  QString handler;
  int company = 0;
};

struct DimFigures {
  int sCnt = 0;
  double sAmt = 0;
  int fCnt = 0;
  double fAmt = 0;
  double opening = 0;
  double balance = 0;
};

// One member as the statistics list it.
struct DimMember {
  QString key;  // name, or the counterparty's id
  QString name;
  QString code = {};   // staff code
  QString extra = {};  // staff department, counterparty type (empty: none)
};

class DimensionTest : public StatsTest {
 protected:
  void SetUp() override;

 public:
  QVector<DimBill> bills;

  void AddDimBills(const QVector<DimBill>& list);
  // The members in use of a dimension, in the statement's order.
  QVector<DimMember> Members(reports::Dimension dimension, reports::StaffRole role) const;
  // The figures of every member, summed over `bills`.
  QMap<QString, DimFigures> Expected(reports::Dimension dimension,
                                     const reports::DimensionFilter& filter) const;
  // The bill's member key in a dimension.
  static QString KeyOf(const DimBill& bill, reports::Dimension dimension, reports::StaffRole role);

  // The rows of a loaded table, field -> value.
  static QVector<QVariantMap> Read(plat::db::MemTable& table);
  QVector<QVariantMap> Load(const reports::ReportStatement& statement);
};

bool InPeriod(const DimBill& bill, const reports::PeriodFilter& period);

}  // namespace statstest
