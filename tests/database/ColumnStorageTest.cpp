// The SQLite copy of a data file keeps each value as its reader hands it,
// whatever type the program gives the column: SQLite stores a value by the
// words of its column's declared type, and one it does not know ("MEMO")
// would turn a text that looks like a number into that number.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "database/DatabaseLink.h"
#include "platform/DbSql.h"
#include "platform/DbTableReader.h"
#include "platform/DbTableStream.h"
#include "platform/DbTypes.h"
#include "tests/common/TestSupport.h"

namespace
{
// What the readers hand a column of a type, besides a value that the column
// cannot hold, which comes as its bytes whatever the type.
enum class Hands { kTexts, kGuids, kDates, kWholeNumbers, kNumbers, kDecimals, kBytes };

std::optional<Hands> HandsOf(int type)
{
    switch (type) {
    case kDbEmpty:
    case kDbChar:
    case kDbWChar:
    case kDbVarChar:
    case kDbVarWChar:
    case kDbLongVarChar:
    case kDbLongVarWChar:
        return Hands::kTexts;
    case kDbGuid:
        return Hands::kGuids;
    case kDbDate:
    case kDbDbDate:
    case kDbDbTime:
    case kDbDbTimeStamp:
        return Hands::kDates;
    case kDbSmallInt:
    case kDbInteger:
    case kDbTinyInt:
    case kDbUnsignedTinyInt:
    case kDbBigInt:
    case kDbBoolean:
        return Hands::kWholeNumbers;
    case kDbSingle:
    case kDbDouble:
    case kDbCurrency:
        return Hands::kNumbers;
    case kDbDecimal:
    case kDbNumeric:
        return Hands::kDecimals;
    case kDbBinary:
    case kDbVarBinary:
    case kDbLongVarBinary:
        return Hands::kBytes;
    default:
        return std::nullopt;
    }
}

QVariantList Samples(Hands hands)
{
    switch (hands) {
    case Hands::kTexts:
        // Texts that SQLite would read as numbers, and one longer than a text column.
        return { QStringLiteral("00123"), QStringLiteral("000000000000000001"), QStringLiteral("89490200001234567890"),
            QStringLiteral("1.50"), QStringLiteral("+5"), QStringLiteral("1e3"), QStringLiteral("-0"),
            QStringLiteral(" 7 "), QStringLiteral("0x1A"), QStringLiteral(""), QString(300, QLatin1Char('9')) };
    case Hands::kGuids:
        return { QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}") };
    case Hands::kDates:
        return { QStringLiteral("2024-01-05"), QStringLiteral("2024-01-05 10:11:12"),
            QStringLiteral("1899-12-30 10:11:12") };
    case Hands::kWholeNumbers:
        return { qlonglong(0), qlonglong(-2), qlonglong(255), qlonglong(9007199254740993LL),
            qlonglong(-9223372036854775807LL) };
    case Hands::kNumbers:
        return { 2.5, 2.0, -0.05, 1234567890123.45, 0.1 + 0.2, 1e20, 123456789012345680.0 };
    case Hands::kDecimals:
        return { QStringLiteral("12.50"), QStringLiteral("100.00"), QStringLiteral("-0.05"), QStringLiteral("+5"),
            QStringLiteral("007"), QStringLiteral("376123450000000018"), QStringLiteral("1234567890123.45"),
            QStringLiteral(".5"), QStringLiteral("0.0000005"), QStringLiteral("0.1234567"),
            QStringLiteral("89490200001234567890"), QStringLiteral("1234567890123.4567"),
            QStringLiteral("-12345678901234567890.125"), QStringLiteral("376123450000000018.00") };
    case Hands::kBytes:
        break;
    }
    return {};
}

struct Stored {
    QString storage; // typeof()
    QVariant value;
};

Stored StoreAndRead(QSqlDatabase& db, const QString& declared, const QVariant& value)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("DROP TABLE IF EXISTS t")));
    EXPECT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (v %1)").arg(declared))) << q.lastError().text().toStdString();
    q.prepare(QStringLiteral("INSERT INTO t VALUES (?)"));
    q.addBindValue(value);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT typeof(v), v FROM t")) && q.next());
    return { q.value(0).toString(), q.value(1) };
}

// The type the program reads the column back as, from its declaration.
int ReadBackType(QSqlDatabase& db, const QString& declared)
{
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT type FROM pragma_table_info('t')")) && q.next());
    EXPECT_EQ(q.value(0).toString(), declared);
    return DbTypeFromDeclared(q.value(0).toString());
}
} // namespace

TEST(ColumnStorage, EveryColumnTypeKeepsWhatItsReaderHandsIt)
{
    ScopedLocale pinned(QLocale::c());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("columnstorage"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    const QByteArray bytes("\x00\xff" "123", 5);
    for (const int type : kDbTypes) {
        SCOPED_TRACE(type);
        const std::optional<Hands> hands = HandsOf(type);
        if (!hands) {
            ADD_FAILURE() << "no values for the type " << type << " here";
            continue;
        }
        QStringList declarations { DbDeclaredType(type, 40) };
        if (*hands == Hands::kDecimals)
            declarations << DbDeclaredWideDecimal();
        for (const QString& declared : declarations) {
            SCOPED_TRACE(declared.toStdString());
            const QVariantList values = Samples(*hands) << QVariant(bytes);
            for (const QVariant& value : values) {
                SCOPED_TRACE(value.toString().toStdString());
                const Stored stored = StoreAndRead(db, declared, value);
                const int readType = ReadBackType(db, declared);
                EXPECT_EQ(HandsOf(readType), hands) << "read back as " << readType;
                if (value.typeId() == QMetaType::QByteArray) {
                    EXPECT_EQ(stored.storage, QStringLiteral("blob"));
                    EXPECT_EQ(stored.value.toByteArray(), bytes);
                    continue;
                }
                const QString shown = VariantToText(DbCoerceValue(stored.value, readType), readType);
                switch (*hands) {
                case Hands::kTexts:
                case Hands::kGuids:
                case Hands::kDates:
                    EXPECT_EQ(stored.storage, QStringLiteral("text"));
                    EXPECT_EQ(stored.value.toString(), value.toString());
                    if (*hands != Hands::kDates) {
                        EXPECT_EQ(shown, value.toString());
                    }
                    break;
                case Hands::kWholeNumbers:
                case Hands::kNumbers:
                    EXPECT_EQ(shown, VariantToText(value, type));
                    break;
                case Hands::kDecimals:
                    // A decimal that SQLite would not keep is declared to keep its text.
                    if (declared == DbDeclaredWideDecimal() || DbDecimalKeepsDigits(value.toString())) {
                        EXPECT_EQ(shown, VariantToText(value, type));
                    }
                    if (declared == DbDeclaredWideDecimal()) {
                        EXPECT_EQ(stored.storage, QStringLiteral("text"));
                    }
                    break;
                case Hands::kBytes:
                    break;
                }
            }
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("columnstorage"));
}

// A decimal column as the Access and Paradox readers hand it, a decimal's
// digits as text: it stays a column of numbers, which a filter compares as
// numbers, where SQLite keeps every digit of each value; one value wider than
// that keeps the whole column's texts.
TEST(ColumnStorage, DecimalsKeepEveryDigit)
{
    char* data = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    ASSERT_NE(out, nullptr);
    {
        CDbTableStreamWriter writer(out);
        for (const char* table : { "Narrow", "Wide" }) {
            writer.Table(QString::fromLatin1(table), { { QStringLiteral("Amount"), kDbNumeric, 0, true } }, {});
            writer.Row({ QStringLiteral("9.50") });
            writer.Row({ QString::fromLatin1(table[0] == 'N' ? "12.00" : "12345678901234567890.12") });
        }
        writer.End();
    }
    std::fclose(out);
    const QByteArray stream(data, qsizetype(size));
    std::free(data);

    ScopedLocale pinned(QLocale::c());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("decimals"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    {
        DbError error;
        ASSERT_TRUE(StoreTableStream(stream, db, QStringLiteral("unread"), error)) << error.description.toStdString();
        QSqlQuery q(db);
        const auto read = [&](const QString& sql) {
            QStringList texts;
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next())
                texts << VariantToText(DbCoerceValue(q.value(0), kDbNumeric), kDbNumeric);
            return texts;
        };
        EXPECT_EQ(read(QStringLiteral("SELECT Amount FROM Narrow WHERE Amount > 10")), QStringList({ "12" }));
        EXPECT_EQ(read(QStringLiteral("SELECT Amount FROM Wide")), QStringList({ "9.5", "12345678901234567890.12" }));
        for (const char* table : { "Narrow", "Wide" }) {
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT type FROM pragma_table_info('%1')").arg(QLatin1String(table))) && q.next());
            EXPECT_EQ(DbTypeFromDeclared(q.value(0).toString()), kDbNumeric) << table;
        }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("decimals"));
}

// Whether a column keeps a text that looks like a number as that text, told
// from its declaration as SQLite tells it: for every type the program
// declares, the words it reads back and words it does not know. No column of
// texts the program declares is one the first write of an older store
// declares anew, and what it declares anew keeps texts and their kind.
TEST(ColumnStorage, WhetherAColumnKeepsTextsIsToldAsSqliteStoresThem)
{
    const QStringList words = { "MEMO", "memo", "TEXT", "VARCHAR", "NVARCHAR(40)", "CHAR(3)", "CHARACTER",
        "VARYING CHARACTER(9)", "CLOB", "", "BLOB", "LONGBINARY", "STRING", "String(20)", "NOTE", "HYPERLINK",
        "FLOATING POINT", "DOUBLE PRECISION", "REAL", "INTEGER", "DECIMAL(10,2)", "NUMERIC", "DATETIME", "GUID", "BIT",
        "YESNO" };
    // Every declaration the program writes: its tables, the store's
    // columns, a long text's widening.
    QStringList ours = { DbDeclaredWideDecimal(), QStringLiteral("VARCHAR(255)"), QStringLiteral("LONGTEXT") };
    for (const int type : kDbTypes)
        ours << DbDeclaredType(type) << DbDeclaredType(type, 40);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("affinities"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    for (const QString& declared : words + ours) {
        SCOPED_TRACE(declared.toStdString());
        const QString code = StoreAndRead(db, declared, QStringLiteral("00123")).storage;
        const QString whole = StoreAndRead(db, declared, 5).storage;
        const QString decimal = StoreAndRead(db, declared, QStringLiteral("1.0")).storage;
        // Numeric and integer affinity store alike.
        const DbAffinity told = DbSqliteAffinity(declared);
        const DbAffinity stored = code == QLatin1String("text") ? (whole == QLatin1String("text") ? DbAffinity::kText : DbAffinity::kBlob)
            : decimal == QLatin1String("real")                  ? DbAffinity::kReal
                                                                : DbAffinity::kNumeric;
        EXPECT_EQ(told == DbAffinity::kInteger ? DbAffinity::kNumeric : told, stored);
        EXPECT_EQ(DbDeclaredKeepsText(declared), code == QLatin1String("text"));

        int size = 0;
        const int type = DbTypeFromDeclared(declared, &size);
        const bool declaredAnew = IsDbTextType(type) && !DbDeclaredKeepsText(declared);
        if (ours.contains(declared)) {
            EXPECT_FALSE(declaredAnew) << "a declaration of the program's own";
        }
        if (declaredAnew) {
            const QString anew = DbDeclaredType(type, size);
            int newSize = 0;
            EXPECT_TRUE(DbDeclaredKeepsText(anew)) << anew.toStdString();
            EXPECT_EQ(DbTypeFromDeclared(anew, &newSize), type) << anew.toStdString();
            if (size > 0) {
                EXPECT_EQ(newSize, size) << anew.toStdString();
            }
        }
    }
    EXPECT_TRUE(IsDbTextType(DbTypeFromDeclared(QStringLiteral("MEMO"))) && !DbDeclaredKeepsText(QStringLiteral("MEMO")))
        << "what earlier builds declared is declared anew";
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("affinities"));
}
