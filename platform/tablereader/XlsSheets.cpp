#include "platform/tablereader/TableReaders.h"

#include <QFile>

#include <memory>

#include <freexl.h>

namespace {
// The largest sheet a workbook of these formats has.
constexpr unsigned kMaxRows = 65536;
constexpr unsigned kMaxColumns = 256;
} // namespace

bool WriteXlsSheets(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = WorkbookReadError(path);
    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(path).constData(), &handle);
    // The handle is released even when opening failed.
    std::unique_ptr<const void, int (*)(const void*)> guard(handle, freexl_close);
    unsigned int sheetCount = 0;
    if (opened != FREEXL_OK || !handle || freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK
        || sheetCount > 65535)
        return false;
    for (unsigned int s = 0; s < sheetCount; ++s) {
        const char* name = nullptr;
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(s), &name) != FREEXL_OK
            || freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK
            || freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK)
            continue;
        if (rowCount > kMaxRows || columnCount > kMaxColumns)
            return false;
        out.Sheet(QString::fromUtf8(name ? name : ""));
        for (unsigned int r = 0; r < rowCount; ++r) {
            for (unsigned short c = 0; c < columnCount; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                    continue;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    out.Cell(int(r), int(c), DbCellKind::Number, double(v.value.int_value));
                    break;
                case FREEXL_CELL_DOUBLE:
                    out.Cell(int(r), int(c), DbCellKind::Number, v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (v.value.text_value)
                        out.Cell(int(r), int(c), DbCellKind::Text, QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    if (v.value.text_value)
                        out.Cell(int(r), int(c), DbCellKind::Date, QString::fromUtf8(v.value.text_value));
                    break;
                case FREEXL_CELL_TIME:
                    if (v.value.text_value)
                        out.Cell(int(r), int(c), DbCellKind::Date,
                                 QStringLiteral("1899-12-30 ") + QString::fromUtf8(v.value.text_value));
                    break;
                default:
                    break;
                }
            }
            if (!out.IsGood())
                return false;
        }
    }
    return true;
}
