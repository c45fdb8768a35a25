#include "platform/tablereader/TableReaders.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <type_traits>

#include <shapefil.h>

#include "platform/Ansi.h"
#include "platform/DbaseMemo.h"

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

bool WriteDbaseTable(const QString& path, int memoFile, const QString& memoName, CDbTableStreamWriter& out, QString& error)
{
    error = DbaseReadError(path);
    // The table's version, which tells how its memo file is written.
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray first = table.read(1);
    table.close();
    if (first.size() != 1)
        return false;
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
    bool memos = false;
    for (int i = 0; i < fields; ++i) {
        char fieldName[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf.get(), i, fieldName, &width, &decimals);
        DbColumn column;
        column.name = FromAnsi(QByteArray(fieldName, qsizetype(qstrnlen(fieldName, sizeof fieldName))));
        const char type = DBFGetNativeFieldType(dbf.get(), i);
        column.type = TypeOfDbaseField(type, column.size, width, decimals);
        columns << column;
        if (type != 'M')
            continue;
        // A field's bytes must lie in its record: a memo field's are read
        // as they stand (a Visual FoxPro table writes its block number as
        // four bytes), not through the library's text of them.
        if (info.panFieldOffset[i] < 0 || info.panFieldSize[i] <= 0
            || info.panFieldOffset[i] > info.nRecordLength - info.panFieldSize[i])
            return false;
        memos = true;
    }
    // A memo field holds only where its text lies in the memo file beside
    // the table: without that file, or with one that does not hold the
    // memos, the table is not read, never its block numbers in their place.
    CDbaseMemoFile memo;
    QString why;
    const auto memoError = [&](const QString& reason) {
        error = DbaseMemoFileError(memoName, path, reason);
        return false;
    };
    if (memos && memoFile < 0) {
        error = QStringLiteral("The dBASE file '%1' has memo fields, but no memo file beside it.").arg(path);
        return false;
    }
    if (memos && !memo.Open(memoFile, memoName.endsWith(QLatin1String(".fpt"), Qt::CaseInsensitive), quint8(first[0]), why))
        return memoError(why);
    out.Table(QFileInfo(path).baseName(), columns, {});
    QList<QVariant> values;
    for (int r = 0; r < info.nRecords; ++r) {
        if (DBFIsRecordDeleted(dbf.get(), r))
            continue;
        values.clear();
        for (int i = 0; i < fields; ++i) {
            if (info.pachFieldType[i] == 'M') {
                const char* record = DBFReadTuple(dbf.get(), r);
                if (!record)
                    return false;
                QByteArray text;
                if (!memo.Read(QByteArray(record + info.panFieldOffset[i], info.panFieldSize[i]), text, why))
                    return memoError(QStringLiteral("record %1: %2").arg(r + 1).arg(why));
                values << (text.isEmpty() ? QVariant() : QVariant(FromAnsi(text)));
                continue;
            }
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
