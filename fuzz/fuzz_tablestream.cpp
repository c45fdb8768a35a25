// The table stream that the reader program hands the program: checked as it
// is read and written into an SQLite database, as a file's tables are.
#include <QSqlDatabase>

#include "fuzz/FuzzSupport.h"
#include "platform/DbTableReader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.open()) {
            DbError error;
            StoreTableStream(stream, db, QStringLiteral("damaged"), error);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fuzz"));
    return 0;
}
