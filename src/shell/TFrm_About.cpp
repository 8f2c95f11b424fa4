/*
 * Builds a dialog of fixed size once in the constructor and refills its changing texts each time
 * it is shown. The constructor creates the labels, lays them out under a painted banner and
 * installs the dialog as event filter on the two link labels. Showing runs FormShow, which writes
 * the rights line, version and folders. A mouse release on a link label reaches eventFilter, which
 * calls the matching click handler; that handler fills the clipboard and then hands an address to
 * the shell.
 */
#include "shell/TFrm_About.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QUrlQuery>
#include <QVBoxLayout>

#include "app/VersionLabel.h"
#include "core/ErrorLog.h"
#include "core/Globals.h"
#include "platform/os/Shell.h"

namespace shell {
namespace {

// Vendor contact data.
const QString kVendorPhone = QStringLiteral("400-800-2026");
const QString kVendorMessenger = QStringLiteral("800020261");
const QString kMessengerChatBase = QStringLiteral("https://wpa.qq.com/msgrd");

constexpr int kBannerHeight = 190;
constexpr int kCopyrightColor = 0x212121;

// Paints the picture at run time, so no image resource is needed. The gradient runs from the top
// left corner to the bottom right one, and the product name is drawn centred over it.
QPixmap Banner(int width) {
  QPixmap banner(width, kBannerHeight);
  QPainter painter(&banner);
  QLinearGradient gradient(0, 0, width, kBannerHeight);
  gradient.setColorAt(0, QColor(0x18, 0x90, 0xFF));
  gradient.setColorAt(1, QColor(0x2F, 0x54, 0xEB));
  painter.fillRect(banner.rect(), gradient);
  QFont font = painter.font();
  font.setPixelSize(30);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(banner.rect(), Qt::AlignCenter, core::ProductName);
  return banner;
}

QLabel* RightAligned(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// A folder shown whole, wrapped where it is long, for the operator to select and copy.
QLabel* Folder(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  label->setCursor(Qt::IBeamCursor);
  return label;
}

// Gives a label only the look of a link. QLabel has no clicked signal, so a label made here reacts
// to the mouse only after the dialog is installed as its event filter.
QLabel* Link(const QString& name, const QString& hint, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setToolTip(hint);
  label->setCursor(Qt::PointingHandCursor);
  label->setStyleSheet(QStringLiteral("color:#0000FF;text-decoration:underline;"));
  return label;
}

}  // namespace

TFrm_About::TFrm_About(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("Frm_About"));
  setWindowTitle(QStringLiteral("关于我们"));
  // This call replaces the whole set of flags, so Qt::Dialog has to be named again to keep the
  // window a dialog.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(546, 420);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedHeight(kBannerHeight);
  // The width equals the fixed window width above; change both together, or the scaled contents
  // will stretch the banner and its text.
  Image1->setPixmap(Banner(546));
  Image1->setScaledContents(true);

  auto* grid = new QGridLayout;
  grid->setObjectName(QStringLiteral("GridPanel1"));
  LB_CopyRight_L = new QLabel(this);
  LB_CopyRight_L->setObjectName(QStringLiteral("LB_CopyRight_L"));
  LB_CopyRight_L->setAlignment(Qt::AlignCenter);
  LB_CopyRight_L->setWordWrap(true);
  // The colour is written as six hex digits padded with zeros: 0x212121 gives "#212121". Without
  // the padding 0x00FF00 would shrink to "#ff00", which means another colour.
  LB_CopyRight_L->setStyleSheet(
      QStringLiteral("font-weight:bold;color:#%1;").arg(kCopyrightColor, 6, 16, QLatin1Char('0')));
  // A placeholder until FormShow writes the real version.
  LB_Ver = new QLabel(QStringLiteral("1.0.0.0"), this);
  LB_Ver->setObjectName(QStringLiteral("LB_Ver"));
  LB_DataFolder = Folder(QStringLiteral("LB_DataFolder"), this);
  LB_ErrorLog = Folder(QStringLiteral("LB_ErrorLog"), this);
  LB_Phone = new QLabel(kVendorPhone, this);
  LB_Phone->setObjectName(QStringLiteral("LB_Phone"));
  LB_QQ = Link(QStringLiteral("LB_QQ"), QStringLiteral("点击联系我们"), this);
  LB_QQ->setText(kVendorMessenger);
  LB_OfficialURL = Link(QStringLiteral("LB_OfficialURL"), QStringLiteral("访问官方网站"), this);
  LB_OfficialURL->setText(core::WebsiteUrl);
  // Both labels must exist before this point, and eventFilter tells them apart by pointer.
  LB_QQ->installEventFilter(this);
  LB_OfficialURL->installEventFilter(this);

  grid->addWidget(LB_CopyRight_L, 0, 0, 1, 3);
  grid->addWidget(RightAligned(QStringLiteral("版本："), this), 1, 0);
  grid->addWidget(LB_Ver, 1, 1, 1, 2);
  grid->addWidget(RightAligned(QStringLiteral("数据目录："), this), 2, 0);
  grid->addWidget(LB_DataFolder, 2, 1, 1, 2);
  grid->addWidget(RightAligned(QStringLiteral("错误日志："), this), 3, 0);
  grid->addWidget(LB_ErrorLog, 3, 1, 1, 2);
  grid->addWidget(RightAligned(QStringLiteral("联系电话："), this), 4, 0);
  grid->addWidget(LB_Phone, 4, 1, 1, 2);
  grid->addWidget(RightAligned(QStringLiteral("QQ："), this), 5, 0);
  grid->addWidget(LB_QQ, 5, 1, 1, 2);
  grid->addWidget(RightAligned(QStringLiteral("官方网站："), this), 6, 0);
  grid->addWidget(LB_OfficialURL, 6, 1, 1, 2);
  // Equal stretch on three columns, with the values spanning two, gives the captions about a third
  // of the width and the values the rest, where long folders wrap.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(Image1);
  layout->addSpacing(8);
  // The grid was created without a parent; adding it here passes its ownership to the dialog's
  // layout.
  layout->addLayout(grid);
  layout->addStretch(1);
}

// Builds the query in the order the items are added: number 12345 yields
// "v=3&uin=12345&site=qq&menu=yes". Being static, it needs no open dialog.
QString TFrm_About::MessengerChatUrl(const QString& number) {
  QUrl url(kMessengerChatBase);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("v"), QStringLiteral("3"));
  query.addQueryItem(QStringLiteral("uin"), number);
  query.addQueryItem(QStringLiteral("site"), QStringLiteral("qq"));
  query.addQueryItem(QStringLiteral("menu"), QStringLiteral("yes"));
  url.setQuery(query);
  return url.toString();
}

void TFrm_About::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrm_About::FormShow() {
  LB_CopyRight_L->setText(core::CopyrightLong);
  LB_Ver->setText(app::VersionLabelText());
  // Read again at every show, so a changed folder appears the next time. On Windows "D:/data" is
  // shown as "D:\data", the form the operator can paste elsewhere.
  LB_DataFolder->setText(QDir::toNativeSeparators(core::AppBaseDir.Get()));
  LB_ErrorLog->setText(QDir::toNativeSeparators(core::ErrorLogFolder()));
}

void TFrm_About::LB_OfficialURLClick() {
  // The copy comes first, so the address is already on the clipboard whatever becomes of the
  // opening.
  QGuiApplication::clipboard()->setText(LB_OfficialURL->text());
  plat::os::Shell::Instance().ShellOpen(core::WebsiteUrl);
}

void TFrm_About::LB_QQClick() {
  QGuiApplication::clipboard()->setText(LB_QQ->text());
  // The number is taken from the label, so the copied text and the chat link cannot differ.
  plat::os::Shell::Instance().ShellOpen(MessengerChatUrl(LB_QQ->text()));
}

void TFrm_About::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Runs the handler on the release of any mouse button, before the label itself sees the event. The
// event is not swallowed: the base class result is returned, so normal handling continues. Another
// clickable label needs both an installed filter and a branch here.
bool TFrm_About::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == LB_OfficialURL) LB_OfficialURLClick();
    if (watched == LB_QQ) LB_QQClick();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace shell

#include "moc_TFrm_About.cpp"
