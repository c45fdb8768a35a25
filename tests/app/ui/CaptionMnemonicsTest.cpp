#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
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
#include "database/ui/DbaseCtrl.h"
#include "database/ui/DbaseProperties.h"
#include "design/ElementView.h"
#include "design/GuideSheet.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "printing/Printer.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintView.h"
#include "printing/ui/PrinterPage.h"
#include "printing/ui/SendZPLCommand.h"
#include "tests/app/QuietPanes.h"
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

// What is wrong with the letters of the window's captions and controls: a
// caption whose letter has no field to go to (Qt draws the "&"), a caption
// whose letter presses a button, and a letter that two controls shown
// together share (Alt and it would go to either). Every page of its tabs and
// page stacks is shown in turn.
QStringList LetterFaults(QWidget* window)
{
    QStringList faults;
    const auto note = [&faults](const QString& fault) {
        if (!faults.contains(fault))
            faults << fault;
    };
    const auto look = [&] {
        Settle();
        std::map<QChar, QString> owners;
        const auto claim = [&](const QString& text) {
            const QChar letter = MnemonicLetter(text);
            if (letter.isNull())
                return;
            const auto [it, fresh] = owners.emplace(letter, text);
            if (!fresh)
                note(QStringLiteral("\"%1\" and \"%2\" share a letter").arg(it->second, text));
        };
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->window() != window || !widget->isVisibleTo(window))
                continue;
            if (auto* caption = qobject_cast<QLabel*>(widget)) {
                if (!HasMnemonic(caption))
                    continue;
                if (!caption->buddy())
                    note(QStringLiteral("\"%1\" has no field").arg(caption->text()));
                else if (qobject_cast<QAbstractButton*>(caption->buddy()))
                    note(QStringLiteral("\"%1\" presses a button").arg(caption->text()));
                else
                    claim(caption->text());
            } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                claim(button->text());
            } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
                claim(box->title());
            } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
                for (int i = 0; i < tabs->count(); ++i)
                    claim(tabs->tabText(i));
            } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
                for (QAction* action : bar->actions())
                    claim(action->text());
            }
        }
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
    return faults;
}

// Looks at the next modal window once it is open, and closes it.
void WalkNextModal(const char* name, QStringList& faults, bool& opened)
{
    opened = false;
    QTimer::singleShot(0, [name, &faults, &opened] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << name;
        opened = true;
        for (const QString& text : LetterFaults(modal))
            faults << QStringLiteral("%1: %2").arg(QLatin1String(name), text);
        modal->close();
    });
}

class CaptionMnemonicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        // A dialog that reads an unlinked source says so through the message seam.
        SetDatabaseErrorDialog(nullptr);
        InstallCaptionBuddies();
        InstallVariableDialogs();
    }
    void TearDown() override { ResetLabelState(); }

    void Walk(const QString& name, QWidget* window)
    {
        window->show();
        for (const QString& text : LetterFaults(window))
            m_faults << QStringLiteral("%1: %2").arg(name, text);
    }

    QStringList m_faults;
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
    CDatabaseLink unlinked;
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
        { "data-source properties", [&] { return new CDbaseProperties(unlinked); } },
        { "label selection", [] { return new LabelSelection; } },
        { "GS1 data", [] { return new CUccEanDialog; } },
    };
    for (const auto& [name, make] : windows) {
        std::unique_ptr<QWidget> window(make());
        Walk(QLatin1String(name), window.get());
    }
    CCalculation calculation;
    {
        CCalcDialog dialog(calculation);
        Walk(QStringLiteral("calculation"), &dialog);
    }
    CCombination combination;
    {
        CCombDialog dialog(combination);
        Walk(QStringLiteral("combination"), &dialog);
    }
    bool opened = false;
    for (int command : { 32834, 32802, 32817, 32812 }) {
        WalkNextModal(command == 32834 ? "preferences" : "guide sheet", m_faults, opened);
        if (command == 32834)
            ShowPreferences(nullptr, command);
        else
            CGuideSheet(nullptr, command).exec();
        EXPECT_TRUE(opened) << command;
    }
    for (int type : { kTypeOptionList, kTypeIncNumber, kTypeDateTime, kTypeMacroScript }) {
        CVariable* variable = g_VariableList.CreateVariable(type, QStringLiteral("V%1").arg(type));
        ASSERT_NE(variable, nullptr) << type;
        WalkNextModal("variable sheet", m_faults, opened);
        RunVariableSheet(nullptr, *variable, QStringLiteral("Properties"));
        EXPECT_TRUE(opened) << type;
        WalkNextModal("variable wizard", m_faults, opened);
        RunVariableSheet(nullptr, *variable, QString());
        EXPECT_TRUE(opened) << type;
    }
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(QLatin1Char('\n')).toStdString();
}

// The field a caption gets is the control it stands before, however the
// window lays it out; "&&" is a plain ampersand and asks for none. A caption
// before a button, or placed where no field follows it, loses its letter; a
// letter taken already moves to a free one of the later control's text.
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
    // An edit with its arrows in a box of their own.
    auto* pairCaption = new QLabel(QStringLiteral("&Offset:"), &window);
    auto* pair = new QWidget(&window);
    auto* pairRow = new QHBoxLayout(pair);
    auto* offset = new QLineEdit(pair);
    pairRow->addWidget(offset);
    pairRow->addWidget(new QSpinBox(pair));
    grid->addWidget(pairCaption, 3, 0);
    grid->addWidget(pair, 3, 1);
    auto* buttonCaption = new QLabel(QStringLiteral("&Calibration:"), &window);
    auto* calibrate = new QPushButton(QStringLiteral("Run"), &window);
    grid->addWidget(buttonCaption, 4, 0);
    grid->addWidget(calibrate, 4, 1);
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
    auto* wide = new QPushButton(QStringLiteral("&Wide"), &window);
    auto* fast = new QPushButton(QStringLiteral("&Fast"), &window);
    auto* set = new QPushButton(QStringLiteral("&Set"), &window);
    for (QPushButton* button : { wide, fast, set })
        outer->addWidget(button);
    auto* placed = new QLabel(QStringLiteral("&Free:"), &window);
    new QSpinBox(&window);

    GiveCaptionsTheirFields(&window);
    const std::tuple<QLabel*, QWidget*, const char*> expected[]
        = { { rowCaption, inRow, "&Width:" }, { aboveCaption, below, "&Notes:" }, { pairCaption, offset, "&Offset:" },
              { buttonCaption, nullptr, "Calibration:" }, { formCaption, speed, "&Speed:" },
              { boxCaption, folder, "&Folder:" }, { plain, nullptr, "Salt && pepper" }, { placed, nullptr, "Free:" } };
    for (const auto& [caption, field, text] : expected) {
        EXPECT_EQ(caption->buddy(), field) << text;
        EXPECT_EQ(caption->text(), QLatin1String(text));
    }
    // Captions keep their letters before buttons do.
    EXPECT_EQ(wide->text(), QStringLiteral("W&ide"));
    EXPECT_EQ(fast->text(), QStringLiteral("F&ast"));
    EXPECT_EQ(set->text(), QStringLiteral("S&et"));
}

// Alt and a caption's letter put the cursor into the caption's own field:
// never into the next button of the tab order, which it would press.
TEST_F(CaptionMnemonicsTest, AltAndACaptionsLetterGoesToItsOwnField)
{
    CSignData document;
    MessageRecorder messages;
    const struct {
        const char* window;
        Qt::Key key;
        const char* field;
    } cases[] = {
        { "printer settings", Qt::Key_A, "1118" },
        { "printer settings", Qt::Key_I, "1621" },
        { "printer settings", Qt::Key_D, "1505" },
        { "zip export", Qt::Key_A, "1166" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " Alt+" + QKeySequence(c.key).toString().toStdString());
        std::unique_ptr<QWidget> window;
        if (QLatin1String(c.window) == QLatin1String("zip export"))
            window = std::make_unique<CZipExportEx>(nullptr, &document);
        else
            window = std::make_unique<CPrinterPage>(g_Printer);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Settle();
        QTest::keyClick(window.get(), c.key, Qt::AltModifier);
        Settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName(), QLatin1String(c.field));
    }
    EXPECT_TRUE(messages.Empty()) << "no command ran";
}

// The main window with each sample: its settings pane, the form of each of
// its elements and its print pane, with the menu bar's letters beside them.
TEST_F(CaptionMnemonicsTest, MainWindowPanesOfEverySample)
{
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    InstallQuietMainWindowPanes();
    MessageRecorder messages;
    CSignData document;
    {
        CMainFrame frame(&document);
        frame.resize(1600, 1000);
        const QDir samples(CQuorvane::GetDataFolder(1) + QStringLiteral("Samples"));
        const QStringList names = samples.entryList({ QStringLiteral("*.labz") });
        ASSERT_FALSE(names.isEmpty());
        for (const QString& name : names) {
            ASSERT_TRUE(frame.OpenLabel(samples.filePath(name))) << name.toStdString();
            Walk(name, &frame);
            for (const auto& element : g_ElementList) {
                frame.ShowElementView(element.get());
                Walk(name + QLatin1Char('/') + element->GetName(), &frame);
            }
            frame.ShowElementView(nullptr);
            frame.SetPrintMode(true);
            Walk(name + QStringLiteral(" printing"), &frame);
            frame.SetPrintMode(false);
        }
    }
    SetRightPaneFactory(nullptr);
    CPrintView::SetDataPanelMaker(nullptr);
    CPrintView::SetNavigatorMaker(nullptr);
    EXPECT_TRUE(m_faults.isEmpty()) << m_faults.join(QLatin1Char('\n')).toStdString();
}

// A prompt is the designer's text, shown to the operator as written: its "&"
// is no letter to take away, its markup no markup.
TEST_F(CaptionMnemonicsTest, APromptOfThePrintPaneShowsAsWritten)
{
    InstallQuietMainWindowPanes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prompts[] = { QStringLiteral("Smith & Sons?"), QStringLiteral("<b>A&B</b>?") };
    const QString file = dir.filePath(QStringLiteral("prompt.labz"));
    MessageRecorder messages;
    CSignData document;
    {
        int y = 100;
        for (const QString& prompt : prompts) {
            auto* text = new CText;
            text->SetName(QStringLiteral("Customer%1").arg(y));
            text->m_sourceKind = kSourceKeyboard;
            text->m_origin = { 100, y += 100 };
            text->SetPrompt(prompt);
            g_ElementList.AddElement(text);
        }
        ASSERT_TRUE(document.DoSave(file));
        document.OnNewDocument();
    }
    {
        CMainFrame frame(&document);
        frame.resize(1200, 800);
        ASSERT_TRUE(frame.OpenLabel(file));
        frame.SetPrintMode(true);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        auto* panel = frame.findChild<CDataCtrl*>();
        ASSERT_NE(panel, nullptr);
        GiveCaptionsTheirFields(&frame);
        for (int i = 0; i < 2; ++i) {
            auto* caption = panel->findChild<QLabel*>(QString::number(1000 + i));
            ASSERT_NE(caption, nullptr) << i;
            EXPECT_EQ(caption->text(), prompts[i]);
            EXPECT_EQ(caption->textFormat(), Qt::PlainText) << prompts[i].toStdString();
        }
        frame.SetPrintMode(false);
    }
    SetRightPaneFactory(nullptr);
    CPrintView::SetDataPanelMaker(nullptr);
    CPrintView::SetNavigatorMaker(nullptr);
}
