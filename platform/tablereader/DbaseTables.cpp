#include "platform/tablereader/TableReaders.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <type_traits>

#include <shapefil.h>

#include "platform/Ansi.h"

namespace {
// Whole numbers of more digits than this may lie beyond what a double
// holds exactly (2^53 has 16 digits).
constexpr int kWidestExactDouble = 15;

// The dBASE field types as the program's data sources show them. An N field
// of whole numbers wider than a double holds exactly (a code of 18 digits)
// is a big integer, so that every digit stays. A number field's width goes
// with it: its values are the texts the file writes, and a column whose
// numbers would not come back as written keeps them (StoreTableStream).
int TypeOfDbaseField(char nativeType, int& size, int width, int decimals)
{
    size = 0;
    switch (nativeType) {
    case 'C':
        size = width;
        return kDbVarWChar;
    case 'N':
        size = width;
        return decimals == 0 && width > kWidestExactDouble ? kDbBigInt : kDbDouble;
    case 'F':
        size = width;
        return kDbDouble;
    case 'D':
        return kDbDate;
    case 'L':
        return kDbBoolean;
    case 'M':
        return kDbLongVarWChar;
    default:
        size = width;
        return kDbVarWChar;
    }
}
} // namespace

bool WriteDbaseTable(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = DbaseReadError(path);
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<std::remove_pointer_t<DBFHandle>, void (*)(DBFHandle)> dbf(DBFOpen(name.constData(), "rb"), DBFClose);
    if (!dbf)
        return false;
    // The header's counts must describe the bytes that are really there: a
    // damaged count would otherwise read records that do not exist.
    const qint64 size = QFileInfo(path).size();
    const DBFInfo& info = *dbf.get();
    if (info.nRecords < 0 || info.nRecordLength <= 0 || info.nHeaderLength <= 0
        || qint64(info.nHeaderLength) + qint64(info.nRecords) * info.nRecordLength > size)
        return false;
    const int fields = DBFGetFieldCount(dbf.get());
    if (fields <= 0 || fields > kMaxStreamColumns) {
        if (fields == 0)
            error = QStringLiteral("The dBASE file '%1' has no fields.").arg(path);
        return false;
    }
    QList<DbColumn> columns;
    for (int i = 0; i < fields; ++i) {
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf.get(), i, fieldName, &width, &decimals);
        DbColumn column;
        column.name = FromAnsi(QByteArray(fieldName, qsizetype(qstrnlen(fieldName, sizeof fieldName))));
        column.type = TypeOfDbaseField(DBFGetNativeFieldType(dbf.get(), i), column.size, width, decimals);
        columns << column;
    }
    out.Table(QFileInfo(path).baseName(), columns, {});
    QList<QVariant> values;
    for (int r = 0; r < info.nRecords; ++r) {
        if (DBFIsRecordDeleted(dbf.get(), r))
            continue;
        values.clear();
        for (int i = 0; i < fields; ++i) {
            if (DBFIsAttributeNULL(dbf.get(), r, i)) {
                values << QVariant();
                continue;
            }
            const char* raw = DBFReadStringAttribute(dbf.get(), r, i);
            const QString text = raw ? FromAnsi(QByteArray(raw)).trimmed() : QString();
            switch (columns[i].type) {
            case kDbDate: {
                const QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
                values << (d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant());
                break;
            }
            case kDbBoolean:
                values << QVariant(text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)
                                   || text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive));
                break;
            // A number field is text in the file: its digits go as written,
            // without the blanks that pad them, never through a double that
            // would round a wide one ("89490200001234567890") or add digits
            // to a decimal ("1234567890123.45").
            case kDbBigInt:
            case kDbDouble:
                values << (text.isEmpty() ? QVariant() : QVariant(text));
                break;
            default:
                values << QVariant(text);
            }
        }
        out.Row(values);
        if (!out.IsGood())
            return false;
    }
    return true;
}
