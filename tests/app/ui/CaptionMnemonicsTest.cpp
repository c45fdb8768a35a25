#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/ui/CaptionBuddies.h"
#include "app/ui/LabelSelection.h"
#include "app/ui/PreferenceSheet.h"
#include "app/ui/WizardPages.h"
#include "app/ui/ZipExportEx.h"
#include "app/ui/ZipExportOptions.h"
#include "app/zipimport/ZipImport.h"
#include "barcode/ui/UccEanDialog.h"
#include "database/DatabaseLink.h"
#include "database/ui/DataSourceWizard.h"
#include "database/ui/DataStoreDlg.h"
#include "design/GuideSheet.h"
#include "model/SignData.h"
#include "printing/Printer.h"
#include "printing/ui/PrinterPage.h"
#include "printing/ui/SendZPLCommand.h"
#include "tests/common/TestSupport.h"
#include "variables/Calculation.h"
#include "variables/Combination.h"
#include "variables/VariableList.h"
#include "variables/ui/CalcDialog.h"
#include "variables/ui/CombDialog.h"
#include "variables/ui/VariableSheet.h"

namespace
{
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The captions of the window that draw a literal "&": a mnemonic without a
// field to go to. Every page of its tabs and page stacks is shown in turn.
QStringList StrayAmpersands(QWidget* window)
{
    QStringList stray;
    const auto look = [&] {
        Settle();
        for (QLabel* caption : window->findChildren<QLabel*>())
            if (caption->isVisibleTo(window) && HasMnemonic(caption) && !caption->buddy()
                && !stray.contains(caption->text()))
                stray << caption->text();
    };
    look();
    for (QStackedWidget* stack : window->findChildren<QStackedWidget*>()) {
        const int shown = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            stack->setCurrentIndex(i);
            look();
        }
        stack->setCurrentIndex(shown);
    }
    return stray;
}

// Looks at the next modal window once it is open, and closes it.
void WalkNextModal(const char* name, QStringList& stray, bool& opened)
{
    opened = false;
    QTimer::singleShot(0, [name, &stray, &opened] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << name;
        opened = true;
        for (const QString& text : StrayAmpersands(modal))
            stray << QStringLiteral("%1: %2").arg(QLatin1String(name), text);
        modal->close();
    });
}

class CaptionMnemonicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        InstallCaptionBuddies();
        InstallVariableDialogs();
    }
    void TearDown() override { ResetLabelState(); }

    void Walk(const char* name, QWidget* window)
    {
        window->show();
        for (const QString& text : StrayAmpersands(window))
            m_stray << QStringLiteral("%1: %2").arg(QLatin1String(name), text);
    }

    QStringList m_stray;
};
}

// Every dialog and page shows its captions without a stray "&": each caption
// with a mnemonic has the field it gives the focus to.
TEST_F(CaptionMnemonicsTest, NoDialogOrPageDrawsAnAmpersand)
{
    MessageRecorder messages;
    CSignData document;
    tagPAPERINFO paper;
    PrinterWizardValues printer;
    const std::pair<const char*, std::function<QWidget*()>> windows[] = {
        { "new-label wizard 1", [] { return new CWizardPage1; } },
        { "new-label wizard 2", [&] { return new CWizardPage2(&paper); } },
        { "new-label wizard 4", [&] { return new CWizardPage4(&paper); } },
        { "new-label wizard 5", [&] { return new CWizardPage5(&paper); } },
        { "new-label wizard 6A", [&] { return new CWizardPage6A(&paper); } },
        { "new-label wizard 6B", [&] { return new CWizardPage6B(&paper); } },
        { "new-label wizard 7", [&] { return new CWizardPage7(&paper); } },
        { "new-label wizard 8", [&] { return new CWizardPage8(&paper); } },
        { "new-label wizard 9", [&] { return new CWizardPage9(&paper); } },
        { "new-label wizard 10", [&] { return new CWizardPage10(&paper); } },
        { "printer wizard 12", [&] { return new CWizardPage12(&printer); } },
        { "printer wizard 13", [&] { return new CWizardPage13(&printer); } },
        { "printer wizard 14", [&] { return new CWizardPage14(&printer); } },
        { "printer wizard 15", [] { return new CWizardPage15; } },
        { "data-source wizard", [] { return new CDataSourceSheet(g_DatabaseLink, false); } },
        { "printer settings", [] { return new CPrinterPage(g_Printer); } },
        { "send commands", [] { return new SendZPLCommand; } },
        { "zip export",
            [&] {
                auto* dialog = new CZipExportEx(nullptr, &document);
                dialog->OnInitDialog();
                return dialog;
            } },
        { "zip export options",
            [] {
                auto* dialog = new CZipExportOptions;
                dialog->OnInitDialog();
                return dialog;
            } },
        { "zip import",
            [] {
                auto* dialog = new CZipImport;
                dialog->OnInitDialog();
                return dialog;
            } },
        { "element store", [&] { return new CDataStoreDlg(document); } },
        { "label selection", [] { return new LabelSelection; } },
        { "GS1 data", [] { return new CUccEanDialog; } },
    };
    for (const auto& [name, make] : windows) {
        std::unique_ptr<QWidget> window(make());
        Walk(name, window.get());
    }
    CCalculation calculation;
    {
        CCalcDialog dialog(calculation);
        Walk("calculation", &dialog);
    }
    CCombination combination;
    {
        CCombDialog dialog(combination);
        Walk("combination", &dialog);
    }
    bool opened = false;
    for (int command : { 32834, 32802, 32817, 32812 }) {
        WalkNextModal(command == 32834 ? "preferences" : "guide sheet", m_stray, opened);
        if (command == 32834)
            ShowPreferences(nullptr, command);
        else
            CGuideSheet(nullptr, command).exec();
        EXPECT_TRUE(opened) << command;
    }
    for (int type : { kTypeOptionList, kTypeIncNumber, kTypeDateTime, kTypeMacroScript }) {
        CVariable* variable = g_VariableList.CreateVariable(type, QStringLiteral("V%1").arg(type));
        ASSERT_NE(variable, nullptr) << type;
        WalkNextModal("variable sheet", m_stray, opened);
        RunVariableSheet(nullptr, *variable, QStringLiteral("Properties"));
        EXPECT_TRUE(opened) << type;
        WalkNextModal("variable wizard", m_stray, opened);
        RunVariableSheet(nullptr, *variable, QString());
        EXPECT_TRUE(opened) << type;
    }
    EXPECT_TRUE(m_stray.isEmpty()) << m_stray.join(QLatin1Char('\n')).toStdString();
}

// The field a caption gets is the control it stands before, however the
// window lays it out; "&&" is a plain ampersand and asks for none.
TEST_F(CaptionMnemonicsTest, EachCaptionGetsTheControlItStandsBefore)
{
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    auto* inRow = new QLineEdit(&window);
    auto* unit = new QLabel(QStringLiteral("mm"), &window);
    auto* rowCaption = new QLabel(QStringLiteral("&Width:"), &window);
    grid->addWidget(rowCaption, 0, 0);
    grid->addWidget(inRow, 0, 2);
    grid->addWidget(unit, 0, 3);
    auto* aboveCaption = new QLabel(QStringLiteral("&Notes:"), &window);
    auto* below = new QLineEdit(&window);
    grid->addWidget(aboveCaption, 1, 0);
    grid->addWidget(below, 2, 0, 1, 4);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    auto* formCaption = new QLabel(QStringLiteral("&Speed:"), &window);
    auto* speed = new QComboBox(&window);
    form->addRow(formCaption, speed);
    auto* box = new QHBoxLayout;
    outer->addLayout(box);
    auto* boxCaption = new QLabel(QStringLiteral("&Folder:"), &window);
    auto* folder = new QLineEdit(&window);
    box->addWidget(boxCaption);
    box->addLayout(new QHBoxLayout);
    box->addWidget(folder);
    auto* plain = new QLabel(QStringLiteral("Salt && pepper"), &window);
    outer->addWidget(plain);
    auto* placed = new QLabel(QStringLiteral("&Free:"), &window);
    auto* free = new QSpinBox(&window);

    GiveCaptionsTheirFields(&window);
    const std::pair<QLabel*, QWidget*> expected[] = { { rowCaption, inRow }, { aboveCaption, below },
        { formCaption, speed }, { boxCaption, folder }, { plain, nullptr }, { placed, free } };
    for (const auto& [caption, field] : expected)
        EXPECT_EQ(caption->buddy(), field) << caption->text().toStdString();
}
