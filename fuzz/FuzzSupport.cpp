#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/core/Quorvane.h"
#include "barcode/BarcodeStyle.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/SerialClasses.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "platform/DbConnection.h"
#include "platform/DbRecordset.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "tests/common/PrivateHome.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace {
std::unique_ptr<PrivateHome> g_home;
CPaper::Snapshot g_stock;
}

void InitializeProgram(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No print spooler: a printer named in a label is simply not installed.
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    // Nothing of a run reaches the user's home; its own goes when it ends.
    g_home = std::make_unique<PrivateHome>();
    if (g_home->Path().isEmpty()) {
        std::fprintf(stderr, "No home of the run's own: %s\n", qPrintable(g_home->Error()));
        std::exit(1);
    }
    qputenv("QUORVANE_CONFIG", QFile::encodeName(g_home->Path() + QStringLiteral("/config")));
    qputenv("QUORVANE_DATA", QFile::encodeName(g_home->Path() + QStringLiteral("/data")));
    // The application lives until the process ends: libFuzzer leaves through
    // exit(), when Qt's own globals are already gone.
    new QGuiApplication(*argc, *argv);
    const QString bin = QCoreApplication::applicationDirPath();
    if (!LoadResourceModule(bin + QStringLiteral("/quorvane.rcc"))) {
        std::fprintf(stderr, "Unable to load resources.\n");
        std::exit(1);
    }
    SetMessageHandler([](const MessageRequest& request) { return DefaultMessageAnswer(request.type); });
    RegisterSerialClasses();
    RegisterProgramFonts(bin + QStringLiteral("/fonts"));
    CQuorvane::InstallDataFiles();
    g_Printer.LoadPrinterDefinitions(QString(), false);
    g_Printer.SelectModel(QString());
    g_Printer.LoadFonts();
    g_Paper.LoadAndSelect(QStringLiteral("100 x 80"));
    g_stock = g_Paper.TakeSnapshot();
}

QString WriteInput(const uint8_t* data, size_t size, const QString& name)
{
    const QString path = g_home->Path() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

void ResetProgramState()
{
    g_UndoCtrl.Clear();
    g_ElementList.DeleteAll();
    g_ElementListSpare.DeleteAll();
    g_VariableList.DeleteAll();
    g_DataTree.RemoveAll();
    g_DatabaseLink.Close();
    g_Paper.RestoreSnapshot(g_stock);
    g_BarcodeStyleList.Reset();
    g_FontMetricsCache.Clear();
    g_FileVersion = kCurrentFileVersion;
    g_LoadState.Reset();
    g_Printer.SetOrientation(1);
    if (g_Printer.GetModels().empty()) {
        g_Printer.LoadPrinterDefinitions(QString(), false);
        g_Printer.LoadFonts();
    }
    g_Printer.SelectModel(QString());
}

void Require(bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf(stderr, "Property broken: %s\n", what);
    std::abort();
}

void ReadWholeSource(CDbConnection& connection)
{
    QList<DbTableInfo> tables;
    if (!connection.GetTables(tables))
        return;
    for (const DbTableInfo& table : tables) {
        QList<DbColumn> columns;
        connection.GetColumns(table.name, columns);
        connection.GetPrimaryKey(table.name);
        CDbRecordset records;
        if (!records.Open(connection, QStringLiteral("SELECT * FROM [%1]").arg(table.name)))
            continue;
        for (int r = 0; r < records.RecordCount(); ++r) {
            for (int f = 0; f < records.FieldCount(); ++f) {
                QVariant value;
                records.Value(f, value);
                value.toString();
            }
            records.MoveNext();
        }
    }
}
