#include "platform/sheet/XlsSheetSource.h"

#include <freexl.h>

#include <QFile>

#include "platform/base/AppException.h"
#include "platform/sheet/Biff8Strings.h"
#include "platform/sheet/CellNumberFormat.h"

namespace plat::sheet {
namespace {

const QString kLongTextRefused =
    QStringLiteral("工作簿中的长文本无法完整读取，请在Excel中另存为.xlsx后再导入！");

QString FreeXlError(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return QStringLiteral("文件不存在");
    case FREEXL_INSUFFICIENT_MEMORY:
      return QStringLiteral("内存不足");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
      return QStringLiteral("工作簿的字符集无法识别");
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
      return QStringLiteral("工作簿的文本内容无法读取");
    default:
      return QStringLiteral("不是有效的Excel 97-2003工作簿（错误码 ") + QString::number(code) +
             QLatin1Char(')');
  }
}

void Check(int code, const QString& what) {
  if (code != FREEXL_OK) throw FileError(what + QStringLiteral("：") + FreeXlError(code));
}

}  // namespace

XlsSheetSource::XlsSheetSource(const QString& path, const StopCheck& stop) {
  const QStringList texts = ReadBiff8SharedStrings(path, stop);
  m_sharedTexts = QSet<QString>(texts.begin(), texts.end());
  const int code = freexl_open(QFile::encodeName(path).constData(), &m_handle);
  // FreeXL answers some workbooks with a very long text (one continued over
  // three or more records) with success and no workbook at all.
  if (code == FREEXL_OK && m_handle == nullptr) throw FileError(kLongTextRefused);
  Check(code, QStringLiteral("无法读取工作簿"));
  try {
    unsigned int info = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED) {
      throw FileError(QStringLiteral("工作簿已加密，请先在Excel中取消密码后再导入！"));
    }
    unsigned int version = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_VERSION, &version) == FREEXL_OK &&
        version != FREEXL_BIFF_VER_8 && version != FREEXL_BIFF_VER_5) {
      throw FileError(
          QStringLiteral("不支持Excel 95以前版本的工作簿，请在Excel中另存为.xls或.xlsx后再导入！"));
    }
    unsigned int count = 0;
    Check(freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count), QStringLiteral("无法读取工作表"));
    for (unsigned int i = 0; i < count; ++i) {
      const char* name = nullptr;
      Check(freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name),
            QStringLiteral("无法读取工作表"));
      m_sheetNames << QString::fromUtf8(name != nullptr ? name : "");
    }
  } catch (...) {
    freexl_close(m_handle);
    m_handle = nullptr;
    throw;
  }
}

XlsSheetSource::~XlsSheetSource() {
  if (m_handle != nullptr) freexl_close(m_handle);
}

SheetGrid XlsSheetSource::ReadSheet(int index) {
  const QString what = QStringLiteral("无法读取工作表") + m_sheetNames.value(index);
  Check(freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index)), what);
  unsigned int rows = 0;
  unsigned short columns = 0;
  Check(freexl_worksheet_dimensions(m_handle, &rows, &columns), what);
  SheetGrid grid;
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      PollStop();
      FreeXL_CellValue cell;
      Check(freexl_get_cell_value(m_handle, r, c, &cell), what);
      QString text;
      switch (cell.type) {
        case FREEXL_CELL_INT:
          text = QString::number(cell.value.int_value);
          break;
        case FREEXL_CELL_DOUBLE:
          text = NumberText(cell.value.double_value);
          break;
        case FREEXL_CELL_SST_TEXT:
          text = QString::fromUtf8(cell.value.text_value != nullptr ? cell.value.text_value : "");
          // FreeXL loses its way in texts continued over several records;
          // a text the file's table does not hold is refused, never imported.
          if (!m_sharedTexts.contains(text)) {
            throw FileError(kLongTextRefused);
          }
          break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
          text = QString::fromUtf8(cell.value.text_value != nullptr ? cell.value.text_value : "");
          break;
        default:
          break;
      }
      grid.Set(int(r), int(c), text);
    }
  }
  return grid;
}

}  // namespace plat::sheet
