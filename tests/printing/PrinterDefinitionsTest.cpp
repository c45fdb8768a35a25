#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "model/LogFont.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/CupsTestServer.h"

namespace {

const QString kFlags33 = QStringLiteral("1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1");
const QString kFlags9 = QStringLiteral("0,1,1,1,1,1,1,1,1");

// One model block of the definition file, with lines that a test may replace.
QStringList Model(const QString& name, int dpi = 203, const QString& symbologies = kFlags33,
                  const QString& names = QStringLiteral("\"2 ips\",\"3 ips\",\"4 ips\""),
                  const QString& codes = QStringLiteral("\"2\",\"3\",\"4\""))
{
    return {name, QString::number(dpi), QStringLiteral("0"), QStringLiteral("832"), QStringLiteral("31800"),
            QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("7"), symbologies, kFlags9, names, codes};
}

class PrinterDefinitions : public ::testing::Test {
protected:
    void SetUp() override { UseNoSpooler(); }

    QString Write(const QString& first, const std::vector<QStringList>& models, bool cutLastLine = false)
    {
        QStringList lines{first};
        for (const auto& m : models)
            lines += m;
        if (cutLastLine)
            lines.removeLast();
        const QString path = m_dir.filePath(QStringLiteral("Printers%1.def").arg(m_count++));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        return path;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

} // namespace

TEST_F(PrinterDefinitions, ReadsEveryFieldOfAModel)
{
    CPrinterBase printer;
    ASSERT_EQ(printer.LoadPrinterDefinitions(Write(QStringLiteral("1"), {Model(QStringLiteral("XT4 Plus"))}), false), 1);
    const tagPRINTERDATA* m = printer.FindModel(QStringLiteral("XT4 Plus"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->resolution, 203);
    EXPECT_EQ(m->maxPrintWidth, 832);
    EXPECT_EQ(m->maxPrintLength, 31800);
    EXPECT_TRUE(m->alignment);
    EXPECT_EQ(m->reserved, 7);
    for (int k = 0; k < 33; ++k)
        EXPECT_EQ(m->symbologyFlags[k], k % 2 == 0 ? 1 : 0) << k;
    EXPECT_EQ(m->fontFlags[0], 0);
    EXPECT_EQ(m->fontFlags[8], 1);
    EXPECT_EQ(m->speedNames, QStringList({"2 ips", "3 ips", "4 ips"}));
    EXPECT_EQ(m->speedCodes, QStringList({"2", "3", "4"}));
    EXPECT_EQ(printer.FindModel(QStringLiteral("xt4 plus")), nullptr) << "names are exact";
}

// Each broken file yields 0; the models read before the broken one stay.
TEST_F(PrinterDefinitions, BrokenFilesYieldNothing)
{
    struct Case {
        const char* what;
        QString first;
        std::vector<QStringList> models;
        bool cut;
        qsizetype modelsLeft;
    };
    const QString line64 = kFlags33.left(64);
    // A model with one of its number lines replaced.
    auto with = [](int line, const char* value) {
        QStringList m = Model(QStringLiteral("C"));
        m[line] = QLatin1String(value);
        return m;
    };
    const std::vector<Case> cases = {
        {"font set 100000", QStringLiteral("2"), {Model(QStringLiteral("B")), with(2, "100000")}, false, 1},
        {"font set -1", QStringLiteral("2"), {Model(QStringLiteral("B")), with(2, "-1")}, false, 1},
        {"resolution 0", QStringLiteral("2"), {Model(QStringLiteral("B")), with(1, "0")}, false, 1},
        {"resolution beyond any printer", QStringLiteral("2"), {Model(QStringLiteral("B")), with(1, "2147483647")}, false, 1},
        {"negative print width", QStringLiteral("2"), {Model(QStringLiteral("B")), with(3, "-832")}, false, 1},
        {"N = 0", QStringLiteral("0"), {Model(QStringLiteral("A"))}, false, 1},
        {"N not a number", QStringLiteral("many"), {Model(QStringLiteral("A"))}, false, 1},
        {"model cut short", QStringLiteral("2"), {Model(QStringLiteral("B")), Model(QStringLiteral("C"))}, true, 1},
        {"line 9 of 64 characters", QStringLiteral("2"), {Model(QStringLiteral("B")), Model(QStringLiteral("C"), 203, line64)}, false, 1},
        {"speed list with a blank after a comma", QStringLiteral("1"),
         {Model(QStringLiteral("B"), 203, kFlags33, QStringLiteral("\"2\", \"3\""), QStringLiteral("\"2\",\"3\""))}, false, 0},
        {"speed list without entries", QStringLiteral("1"),
         {Model(QStringLiteral("B"), 203, kFlags33, QStringLiteral("\"\""), QStringLiteral("\"\""))}, false, 0},
    };
    for (const Case& c : cases) {
        CPrinter printer;
        ASSERT_EQ(printer.LoadPrinterDefinitions(Write(QStringLiteral("1"), {Model(QStringLiteral("A"))}), false), 1);
        printer.SelectModel(QStringLiteral("A"));
        EXPECT_EQ(printer.LoadPrinterDefinitions(Write(c.first, c.models, c.cut), false), 0) << c.what;
        EXPECT_EQ(printer.GetModels().size(), size_t(c.modelsLeft)) << c.what;
        // The current model never refers to a model that is gone.
        if (c.modelsLeft == 0)
            EXPECT_EQ(printer.GetModel(), nullptr) << c.what;
        else
            EXPECT_EQ(printer.GetModel(), printer.GetModels().front().second.get()) << c.what;
    }
}

TEST_F(PrinterDefinitions, AModelWithAFontSetBeyondTheTablesIsNotTaken)
{
    // Found by fuzzing: a model of font set 100000 was taken, and measuring a
    // text in a printer font then read far outside the size tables.
    CPrinter printer;
    EXPECT_EQ(printer.LoadPrinterDefinitions(TestDataPath(QStringLiteral("damaged/printers-def-fontset.def")), false), 0);
    EXPECT_TRUE(printer.GetModels().empty());

    // A model made elsewhere with such a font set measures with the first table.
    tagPRINTERDATA model;
    model.resolution = 203;
    model.fontSet = 100000;
    for (int& flag : model.fontFlags)
        flag = 1;
    if (g_Printer.GetPrinterFonts().empty())
        g_Printer.LoadFonts();
    g_Printer.SetModel(&model);
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    EXPECT_GT(font.GetTextWidth(QStringLiteral("Crates")), 0);
    int height = 0;
    font.SnapHeight(2000, &height);
    EXPECT_GT(height, 0);
    g_Printer.SetModel(nullptr);
}

TEST_F(PrinterDefinitions, SpeedListsAndDuplicateNames)
{
    CPrinter printer;
    // A quote inside a list cuts an entry in two; both lists then still match.
    const QString path = Write(QStringLiteral("3"),
                               {Model(QStringLiteral("Twin"), 203), Model(QStringLiteral("Twin"), 300),
                                Model(QStringLiteral("Quote"), 203, kFlags33, QStringLiteral("\"2\"in\",\"3\""),
                                      QStringLiteral("\"2\",\"x\",\"3\""))});
    EXPECT_EQ(printer.LoadPrinterDefinitions(path, true), 3) << "count only";
    EXPECT_TRUE(printer.GetModels().empty());
    EXPECT_EQ(printer.LoadPrinterDefinitions(path, false), 2);
    EXPECT_EQ(printer.FindModel(QStringLiteral("Twin"))->resolution, 203) << "the first of a name wins";
    EXPECT_EQ(printer.FindModel(QStringLiteral("Quote"))->speedNames, QStringList({"2", "in", "3"}));
    EXPECT_FALSE(printer.LoadPrinterDefinitions(m_dir.filePath(QStringLiteral("none.def")), false));
    EXPECT_EQ(printer.GetModels().size(), 2u) << "a missing file leaves the models";
}

TEST_F(PrinterDefinitions, ShippedDefinitionsInstallAndLoad)
{
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    CPrinter printer;
    EXPECT_GE(printer.LoadPrinterDefinitions(QString(), false), 3);
    QList<int> dpis;
    for (const auto& [name, model] : printer.GetModels()) {
        dpis << model->resolution;
        EXPECT_EQ(model->fontSet, model->resolution >= 600 ? 2 : model->resolution >= 300 ? 1 : 0) << name.toStdString();
        EXPECT_GT(model->speedNames.size(), 3) << name.toStdString();
    }
    EXPECT_TRUE(dpis.contains(203) && dpis.contains(300) && dpis.contains(600));
    const QString maker = printer.SetCompany(QStringLiteral("Generic"));
    EXPECT_TRUE(maker.endsWith(QStringLiteral("Printers/Generic/Printers.def")));
    EXPECT_EQ(printer.GetCompany(), QStringLiteral("Generic"));
    EXPECT_TRUE(printer.SetCompany(QStringLiteral("Nobody")).isEmpty());
    EXPECT_EQ(printer.GetCompany(), QStringLiteral("Generic"));
    EXPECT_GE(printer.LoadPrinterDefinitions(maker, false), 3);
}

TEST_F(PrinterDefinitions, ModelQueriesAndSymbolDefaults)
{
    CPrinterBase base;
    CRect rect;
    base.GetPrintableRect(rect);
    EXPECT_EQ(rect, CRect(0, 0, 100, 100));
    EXPECT_TRUE(base.IsMediaLeftAligned());
    EXPECT_FALSE(CPrinter().IsMediaLeftAligned());

    struct Case {
        int dpi, pdfModule, dmModule;
    };
    for (const Case c : {Case{203, 1478, 1970}, Case{300, 1333, 2000}}) {
        tagPRINTERDATA model;
        model.resolution = c.dpi;
        g_Printer.SetModel(&model);
        qint32 pdf[11];
        std::fill(std::begin(pdf), std::end(pdf), -1);
        g_Printer.GetPDF417Defaults(pdf);
        EXPECT_EQ(std::vector<qint32>(pdf, pdf + 11), (std::vector<qint32>{1, -1, 0, 1, 1, 3, -1, c.pdfModule, 3, -1, -1}));
        qint32 dm[5] = {};
        g_Printer.GetDataMatrixDefaults(dm);
        EXPECT_EQ(std::vector<qint32>(dm, dm + 5), (std::vector<qint32>{26, 5, 0, 0, c.dmModule}));
        g_Printer.SetModel(nullptr);
    }
}
