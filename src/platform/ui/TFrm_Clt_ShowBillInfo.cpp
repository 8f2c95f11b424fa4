/*
 * Builds a fixed dialog in code: a heading of three labels, a read-only memo that AddText fills,
 * and an exit button. The widgets belong to the dialog through their parent, so the two stored
 * pointers are valid as long as it lives.
 */
#include "platform/ui/TFrm_Clt_ShowBillInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace plat::ui {

TFrm_Clt_ShowBillInfo::TFrm_Clt_ShowBillInfo(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_Clt_ShowBillInfo"));
  setWindowTitle(QStringLiteral("提示"));
  // This replaces the whole set of flags, so the title bar has only what is listed: title, system
  // menu and close button.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(444, 288);

  auto* heading = new QHBoxLayout;
  heading->addWidget(new QLabel(QStringLiteral("以下为"), this));
  auto* failed = new QLabel(QStringLiteral("失败"), this);
  QFont bold = failed->font();
  bold.setBold(true);
  failed->setFont(bold);
  QPalette red = failed->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  failed->setPalette(red);
  heading->addWidget(failed);
  heading->addWidget(new QLabel(QStringLiteral("的记录："), this));
  heading->addStretch();

  m_memo = new QPlainTextEdit(this);
  m_memo->setObjectName(QStringLiteral("Memo1"));
  m_memo->setReadOnly(true);
  m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  m_exit = new QPushButton(QStringLiteral("退出(&C)"), this);
  m_exit->setObjectName(QStringLiteral("BitBtn3"));
  // The button ends the dialog with the Rejected result, the same as Esc.
  connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(m_exit);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(heading);
  layout->addWidget(m_memo);
  layout->addLayout(buttons);
}

void TFrm_Clt_ShowBillInfo::AddText(const QString& text) {
  QString lines = text;
  // Each CR LF pair becomes one line feed, so "a\r\nb" is appended as two lines.
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_memo->appendPlainText(lines);
}

void TFrm_Clt_ShowBillInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_exit->setFocus();
}

}  // namespace plat::ui

#include "moc_TFrm_Clt_ShowBillInfo.cpp"
