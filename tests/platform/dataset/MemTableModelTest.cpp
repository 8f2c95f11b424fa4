// The item model over a table, checked by Qt's model tester through sorts,
// filters and edits.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "TableFixture.h"
#include "platform/dataset/MemTableModel.h"

namespace {

using namespace plat::db;
using dstest::ThreeRows;

// Collects what the model tester reports instead of failing deep inside Qt.
class MemTableModelTest : public ::testing::Test {
 protected:
  // The message list is static and outlives a test, so it is cleared first. The handler goes in
  // before the tester exists, so that reports from the tester's construction are collected too.
  void SetUp() override {
    s_messages.clear();
    m_previous = qInstallMessageHandler(&MemTableModelTest::Collect);
    table = ThreeRows();
    model = std::make_unique<MemTableModel>(table.get());
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
  }
  // Tears down in reverse: the tester watches the model and goes first, then the model, which
  // refers to the table. The handler is restored only afterwards, so messages during destruction
  // still count, and the check comes last.
  void TearDown() override {
    tester.reset();
    model.reset();
    qInstallMessageHandler(m_previous);
    EXPECT_TRUE(s_messages.isEmpty()) << s_messages.join('\n').toStdString();
  }
  // Static because qInstallMessageHandler takes a plain function pointer, which is also why the
  // list is static. Anything above debug level, from whatever source, fails the test.
  static void Collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg) s_messages << message;
  }
  QString Text(int row, int column) const { return model->index(row, column).data().toString(); }

  static inline QStringList s_messages;
  QtMessageHandler m_previous = nullptr;
  std::unique_ptr<MemTable> table;
  std::unique_ptr<MemTableModel> model;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(MemTableModelTest, ShowsFieldsAsTextWithColumnFormatters) {
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->columnCount(), 4);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "amt");
  EXPECT_EQ(Text(0, 2), "1.5");
  EXPECT_EQ(Text(1, 2), "0");
  EXPECT_EQ(Text(2, 2), "");
  EXPECT_EQ(Text(0, 3), "2024-01-01");
  // The edit role hands out the typed value, not the display text.
  EXPECT_EQ(model->index(0, 2).data(Qt::EditRole), QVariant(1.5));
  // The column is matched regardless of case. The formatter receives the raw variant, so it can
  // tell NULL (invalid) from 0.
  model->SetColumnFormatter(
      "AMT", [](const QVariant& v) { return v.isValid() ? QString("¥%1").arg(v.toDouble()) : "-"; });
  EXPECT_EQ(Text(0, 2), "¥1.5");
  EXPECT_EQ(Text(2, 2), "-");
  // An empty function removes the formatter and brings back the default text.
  model->SetColumnFormatter("amt", {});
  EXPECT_EQ(Text(0, 2), "1.5");
}

TEST_F(MemTableModelTest, FollowsSortFilterAndEdits) {
  table->SetIndexFieldNames("id:D");
  EXPECT_EQ(Text(0, 0), "3");
  // In descending order the rows are 3, 2, 1. The filter drops id 3, whose amt is NULL, so id 2
  // comes first.
  table->SetFilterText("amt is not null");
  table->SetFiltered(true);
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(Text(0, 0), "2");

  QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
  table->First();
  table->Edit();
  table->FieldByName("name").SetAsString("edited");
  // The signal comes with the field write; Edit alone adds none.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(Text(0, 1), "edited");  // the edit shows before it is posted
  table->Post();

  table->Append();
  table->FieldByName("id").SetAsInteger(7);
  // Without an amt the new row would fail the filter and not show. With it, id 7 sorts to the top.
  table->FieldByName("amt").SetAsFloat(2);
  table->Post();
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_EQ(Text(0, 0), "7");
  // The cursor stayed on the posted row, so this deletes id 7 again.
  table->Delete();
  EXPECT_EQ(model->rowCount(), 2);
  table->Close();
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(model->columnCount(), 0);
}

// Sweeps, writes and appends under DisableControls must send nothing; EnableControls then makes up
// for it with one reset and one cursor signal.
TEST_F(MemTableModelTest, DisabledControlsSilenceTheModelUntilOneReset) {
  QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
  QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
  QSignalSpy moved(model.get(), &MemTableModel::CurrentRowChanged);
  table->DisableControls();
  for (table->First(); !table->Eof(); table->Next()) {
    table->Edit();
    table->FieldByName("amt").SetAsFloat(9);
    table->Post();
  }
  table->Append();
  table->FieldByName("id").SetAsInteger(4);
  table->Post();
  EXPECT_EQ(resets.count() + changed.count() + moved.count(), 0);
  table->EnableControls();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(model->rowCount(), 4);
  // This amt was NULL before the sweep, so the reset did bring the view current values.
  EXPECT_EQ(Text(2, 2), "9");
  ASSERT_EQ(moved.count(), 1);
  // Model rows count from 0: the appended fourth record is row 3.
  EXPECT_EQ(moved.last().at(0).toInt(), 3);
}

// Translates between RecNo, counted from 1, and model rows, counted from 0: after Next the record
// is 2 and the signal carries 1.
TEST_F(MemTableModelTest, CurrentRowFollowsBothWays) {
  QSignalSpy moved(model.get(), &MemTableModel::CurrentRowChanged);
  table->Next();
  ASSERT_EQ(moved.count(), 1);
  EXPECT_EQ(moved.last().at(0).toInt(), 1);
  model->SetCurrentRow(2);
  EXPECT_EQ(table->RecNo(), 3);
  EXPECT_EQ(moved.count(), 1);  // no echo of the view's own move
  // The cursor is already on the last row, so the table does not move at all; the signal is sent
  // to correct the view.
  model->SetCurrentRow(50);     // clamped: the view learns the real row
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved.last().at(0).toInt(), 2);
  EXPECT_EQ(model->CurrentRow(), 2);
}

TEST_F(MemTableModelTest, EditableCellsWriteThroughAndReportBadText) {
  model->SetEditable(true);
  QSignalSpy failed(model.get(), &MemTableModel::EditFailed);
  // Writing a cell makes its row the current one, converts the text to the field's kind and posts,
  // which is why the row is already Modified below.
  EXPECT_TRUE(model->setData(model->index(1, 2), QString("2.25")));
  EXPECT_EQ(table->RecNo(), 2);
  EXPECT_EQ(table->Value(1, 2), QVariant(2.25));
  EXPECT_EQ(table->RowUpdateStatus(), UpdateStatus::Modified);
  // Text that does not convert yields false and one EditFailed. The edit is ended too, so the
  // table is back in Browse and the cell keeps "1".
  EXPECT_FALSE(model->setData(model->index(0, 0), QString("x")));
  EXPECT_EQ(failed.count(), 1);
  EXPECT_EQ(table->State(), DataSetState::Browse);
  EXPECT_EQ(Text(0, 0), "1");
}

TEST_F(MemTableModelTest, ATableGoneBeforeTheModelLeavesItEmpty) {
  // Reverses the usual order of destruction. The model has to let go of its table pointer at this
  // moment, or the calls below would reach a dead object.
  table.reset();
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_EQ(model->Table(), nullptr);
}

}  // namespace
