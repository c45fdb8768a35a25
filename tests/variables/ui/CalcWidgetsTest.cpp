#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "model/ElementList.h"
#include "model/Text.h"
#include "platform/Help.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "variables/Calculation.h"
#include "variables/OptionList.h"
#include "variables/ScriptLocale.h"
#include "variables/ui/CalcDialog.h"
#include "variables/ui/VariableSheet.h"

namespace {
class CalcWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLabelState();
        CScriptLocale::Set(QLocale::c());
    }
    void TearDown() override
    {
        CScriptLocale::Reset();
        SetHelpHandler(nullptr);
        SetVariablePages(kTypeOptionList, {});
        CCalculation::SetDialog(nullptr);
        COptionList::SetPropertySheet(nullptr);
        ResetLabelState();
    }
};

void AddCalcText(const char* name, int kind)
{
    auto* t = new CText;
    t->SetName(QLatin1String(name));
    t->SetDataSource(kind, QString());
    g_ElementList.AddElement(t);
}

template <class T>
T* Control(QWidget& dialog, int id)
{
    T* widget = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// A page that only says which of the kind's pages it is.
class NumberedPage : public CVariablePage {
public:
    explicit NumberedPage(int number) : CVariablePage(QString::number(number)) {}
};
}

TEST_F(CalcWidgetsTest, ElementNamesFillCombosAndLists)
{
    AddCalcText("Qty", kSourceKeyboard);
    AddCalcText("Logo", kSourceFixed);
    AddCalcText("Price", kSourceDatabase);
    QComboBox combo;
    combo.addItem(QStringLiteral("left over"));
    const struct {
        const char* name;
        int selected;
    } cases[] = {{"price", 1}, {"Qty", 0}, {"Pri", 0}, {"Logo", 0}, {"", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(g_ElementList.FillCombo(&combo, QLatin1String(c.name)), 2);
        EXPECT_EQ(combo.itemText(0), QStringLiteral("Qty"));
        EXPECT_EQ(combo.itemText(1), QStringLiteral("Price"));
        EXPECT_EQ(combo.currentIndex(), c.selected) << c.name;
    }
    QListWidget list;
    list.addItem(QStringLiteral("left over"));
    g_ElementList.FillList(&list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("Price"));

    ResetLabelState();
    EXPECT_EQ(g_ElementList.FillCombo(&combo, QString()), 0);
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(CalcWidgetsTest, DialogOpensFromTheCalculationAndWritesItOnOK)
{
    AddCalcText("Qty", kSourceKeyboard);
    AddCalcText("Logo", kSourceFixed);
    AddCalcText("Price", kSourceKeyboard);
    CCalculation calc;
    calc.m_kind1 = CCalculation::kOperandElement;
    calc.m_source1 = QStringLiteral("price");
    calc.m_value1 = QStringLiteral("8");
    calc.m_value2 = QStringLiteral("2,5");
    calc.m_source2 = QStringLiteral("Qty");
    calc.m_operator = '/';
    calc.m_decimals = 3;

    CCalcDialog dialog(calc);
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1660)->isChecked());
    EXPECT_EQ(Control<QSpinBox>(dialog, 1647)->value(), 3);
    EXPECT_EQ(Control<QLineEdit>(dialog, 1646)->text(), QStringLiteral("3"));
    auto* combo1 = Control<QComboBox>(dialog, 1650);
    auto* edit1 = Control<QLineEdit>(dialog, 1652);
    auto* combo2 = Control<QComboBox>(dialog, 1654);
    auto* edit2 = Control<QLineEdit>(dialog, 1656);
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1649)->isChecked());
    EXPECT_EQ(combo1->count(), 2) << "elements with a data source only";
    EXPECT_EQ(combo1->currentText(), QStringLiteral("Price"));
    EXPECT_TRUE(combo1->isEnabled());
    EXPECT_FALSE(edit1->isEnabled());
    EXPECT_EQ(edit1->text(), QString()) << "an element operand shows no value";
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1655)->isChecked());
    EXPECT_EQ(edit2->text(), QStringLiteral("2.5")) << "in the locale's form";
    EXPECT_TRUE(edit2->isEnabled());
    EXPECT_FALSE(combo2->isEnabled());

    // Switching to a fixed value puts 1.0 into the empty edit; back to the element.
    Control<QRadioButton>(dialog, 1651)->click();
    EXPECT_EQ(edit1->text(), QStringLiteral("1.0"));
    EXPECT_TRUE(edit1->isEnabled());
    EXPECT_FALSE(combo1->isEnabled());
    Control<QRadioButton>(dialog, 1649)->click();
    EXPECT_TRUE(combo1->isEnabled());
    EXPECT_FALSE(edit1->isEnabled());
    edit2->clear();
    Control<QRadioButton>(dialog, 1655)->click();
    EXPECT_EQ(edit2->text(), QStringLiteral("1.0"));

    // Cancel changes nothing.
    dialog.reject();
    EXPECT_EQ(calc.m_operator, '/');
    EXPECT_EQ(calc.m_value2, QStringLiteral("2,5"));

    // OK: the operator by its radio, each operand by its radio; an element
    // operand keeps its value, a fixed one its source name.
    CCalcDialog again(calc);
    Control<QRadioButton>(again, 1658)->click();
    Control<QSpinBox>(again, 1647)->setValue(5);
    Control<QComboBox>(again, 1650)->setCurrentIndex(0);
    Control<QRadioButton>(again, 1655)->click();
    Control<QLineEdit>(again, 1656)->setText(QStringLiteral("4.5"));
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(calc.m_operator, '-');
    EXPECT_EQ(calc.m_decimals, 5);
    EXPECT_EQ(calc.m_kind1, CCalculation::kOperandElement);
    EXPECT_EQ(calc.m_source1, QStringLiteral("Qty"));
    EXPECT_EQ(calc.m_value1, QStringLiteral("8"));
    EXPECT_EQ(calc.m_kind2, CCalculation::kOperandFixed);
    EXPECT_EQ(calc.m_value2, QStringLiteral("4.5"));
    EXPECT_EQ(calc.m_source2, QStringLiteral("Qty"));

    // Every operator radio maps to its character; '*' is the fallback.
    const struct {
        int id;
        char op;
    } operators[] = {{1657, '+'}, {1658, '-'}, {1659, '*'}, {1660, '/'}};
    for (const auto& o : operators) {
        CCalcDialog d(calc);
        Control<QRadioButton>(d, o.id)->click();
        d.accept();
        EXPECT_EQ(calc.m_operator, o.op) << o.id;
    }

    // The spin box holds the decimals to 0..99.
    CCalcDialog range(calc);
    auto* spin = Control<QSpinBox>(range, 1647);
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 99);
}

// The fixed values show and take the locale's form and are stored in the
// fixed form; a stored value that the operator leaves as it is stays as the
// label stores it.
TEST_F(CalcWidgetsTest, FixedValuesInTheLocalesForm)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        QLocale locale;
        const char* stored;
        const char* shown;
        const char* typed; // nullptr: OK without an edit
        const char* kept;
    } cases[] = {
        { german, "12.90", "12,90", nullptr, "12.90" },
        { german, "12.90", "12,90", "12,95", "12.95" },
        { german, "1.190", "1,190", "1,250", "1.250" },
        { german, "1.250,5", "1.250,5", nullptr, "1.250,5" },
        { german, "1,250.5", "1.250,5", nullptr, "1,250.5" },
        { german, "-0.5", "-0,5", nullptr, "-0.5" },
        { german, "1.250,5", "1.250,5", "1.250,75", "1250.75" },
        // A lone separator is the decimal one of a stored number.
        { german, "1.250", "1,250", nullptr, "1.250" },
        { QLocale::c(), "1,250", "1.250", nullptr, "1,250" },
        { QLocale::c(), "1,250", "1.250", "1.25", "1.25" },
        { english, "2.125", "2.125", nullptr, "2.125" },
        // What is no number shows and is kept as it is.
        { german, "12.90 EUR", "12.90 EUR", nullptr, "12.90 EUR" },
        { german, "12.90", "12,90", "12,90 EUR", "12,90 EUR" },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        CCalculation calc;
        calc.m_value1 = QLatin1String(c.stored);
        CCalcDialog dialog(calc);
        auto* edit = Control<QLineEdit>(dialog, 1652);
        EXPECT_EQ(edit->text(), QLatin1String(c.shown)) << c.stored;
        if (c.typed)
            edit->setText(QLatin1String(c.typed));
        dialog.accept();
        EXPECT_EQ(calc.m_value1, QLatin1String(c.kept)) << c.stored;
    }

    // An empty edit gets one in the locale's form, stored in the fixed form.
    CScriptLocale::Set(german);
    CCalculation calc;
    calc.m_value1.clear();
    CCalcDialog dialog(calc);
    EXPECT_EQ(Control<QLineEdit>(dialog, 1652)->text(), QStringLiteral("1,0"));
    dialog.accept();
    EXPECT_EQ(calc.m_value1, QStringLiteral("1.0"));
}

// A fixed number typed so that it reads two ways keeps the dialog open with a
// message that shows how to type either, and the calculation as it was.
TEST_F(CalcWidgetsTest, AFixedNumberThatReadsTwoWaysIsRefused)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QLocale locale;
        const char* typed;
        const char* message;
    } cases[] = {
        { german, "1.250",
            "The number \"1.250\" can be read as 1250 or as 1,25.\nPlease enter 1250 or 1,25, whichever is meant." },
        { QLocale::c(), "1,250",
            "The number \"1,250\" can be read as 1250 or as 1.25.\nPlease enter 1250 or 1.25, whichever is meant." },
    };
    for (const auto& c : cases) {
        CScriptLocale::Set(c.locale);
        CCalculation calc;
        calc.m_value2 = QStringLiteral("3");
        CCalcDialog dialog(calc);
        dialog.show();
        Control<QRadioButton>(dialog, 1657)->click();
        Control<QLineEdit>(dialog, 1656)->setText(QStringLiteral("4"));
        auto* edit = Control<QLineEdit>(dialog, 1652);
        edit->setText(QLatin1String(c.typed));
        MessageRecorder messages;
        dialog.accept();
        ASSERT_EQ(messages.Messages().size(), 1u) << c.typed;
        EXPECT_EQ(messages.Messages()[0].text, QLatin1String(c.message));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.focusWidget(), edit);
        EXPECT_EQ(calc.m_operator, '*') << "nothing of the dialog is taken";
        EXPECT_EQ(calc.m_value1, QStringLiteral("1.0"));
        EXPECT_EQ(calc.m_value2, QStringLiteral("3"));
    }
}

TEST_F(CalcWidgetsTest, WithoutDataSourcedElementsBothOperandsAreFixed)
{
    AddCalcText("Logo", kSourceFixed);
    CCalculation calc;
    calc.m_kind1 = CCalculation::kOperandElement;
    calc.m_source1 = QStringLiteral("Gone");
    calc.m_value1 = QString();
    CCalcDialog dialog(calc);
    for (int id : {1649, 1653})
        EXPECT_FALSE(Control<QRadioButton>(dialog, id)->isEnabled()) << id;
    for (int id : {1651, 1655})
        EXPECT_TRUE(Control<QRadioButton>(dialog, id)->isChecked()) << id;
    EXPECT_EQ(Control<QLineEdit>(dialog, 1652)->text(), QStringLiteral("1.0"));
    EXPECT_EQ(Control<QLineEdit>(dialog, 1656)->text(), QStringLiteral("1.0"));
    EXPECT_EQ(calc.m_kind1, CCalculation::kOperandFixed);
    dialog.accept();
    EXPECT_EQ(calc.m_value1, QStringLiteral("1.0"));

    // F1 asks for the dialog's help.
    std::vector<int> asked;
    SetHelpHandler([&](int context) { asked.push_back(context); });
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f1);
    EXPECT_EQ(asked, std::vector<int>{98378});
}

TEST_F(CalcWidgetsTest, TheWizardOpensTheDialogOnAFreshCalculation)
{
    AddCalcText("Qty", kSourceKeyboard);
    InstallVariableDialogs();
    CCalculation calc;
    calc.SetName(QStringLiteral("Total"));
    calc.m_operator = '+';
    calc.m_decimals = 2;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CCalcDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->m_operators[2]->isChecked()) << "a fresh calculation multiplies";
        dialog->m_operands[0].element->click();
        dialog->accept();
    });
    ASSERT_TRUE(calc.RunWizard(nullptr));
    EXPECT_EQ(calc.GetName(), QStringLiteral("Total"));
    EXPECT_EQ(calc.m_operator, '*');
    EXPECT_EQ(calc.m_decimals, 0);
    EXPECT_EQ(calc.m_kind1, CCalculation::kOperandElement);
    EXPECT_EQ(calc.m_source1, QStringLiteral("Qty"));
}

TEST_F(CalcWidgetsTest, OptionListBoxesAndSheets)
{
    // A typed list fills its keys and selects the first.
    COptionList list;
    list.m_keys = QStringList{"Small", "Large"};
    list.m_values = QStringList{"250", "1000"};
    QComboBox combo;
    combo.addItem(QStringLiteral("left over"));
    list.FillCombo(&combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Large"));
    EXPECT_EQ(combo.currentIndex(), 0);

    // A database source: the key field of every record, in the order field's order.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/sizes.mdb");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sheetfixture"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE Sizes (Code VARCHAR(4) PRIMARY KEY, Label VARCHAR(20), Grams VARCHAR(8))")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Sizes VALUES ('S', 'Small', '250'), ('L', 'Large', '1000'), ('M', 'Medium', '500')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sheetfixture"));
    COptionList db;
    db.m_link.SetKind(kSourceKindAccess);
    db.m_link.m_mode = 0;
    ASSERT_TRUE(db.m_link.Connect(path, true));
    ASSERT_TRUE(db.m_link.OpenTable(QStringLiteral("Sizes")));
    db.m_link.m_keyField = QStringLiteral("Code");
    db.m_keyField = QStringLiteral("Label");
    db.m_valueField = QStringLiteral("Grams");
    db.FillCombo(&combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Large"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Small"));
    EXPECT_EQ(combo.currentIndex(), 0);

    // The sheets: the wizard shows the five pages; the properties one of them.
    SetVariablePages(kTypeOptionList, [](CVariable&) {
        std::vector<CVariablePage*> pages;
        for (int n = 1; n <= 5; ++n)
            pages.push_back(new NumberedPage(n));
        return pages;
    });
    InstallVariableDialogs();
    QStringList shown;
    auto look = [&](bool accept) {
        QTimer::singleShot(0, [&shown, accept] {
            auto* sheet = qobject_cast<CVariableSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(sheet, nullptr);
            QString pages = sheet->windowTitle() + QLatin1Char(':');
            if (auto* tabs = sheet->findChild<QTabWidget*>())
                for (int i = 0; i < tabs->count(); ++i)
                    pages += tabs->tabText(i);
            else
                pages += QString::number(sheet->PageCount());
            shown << pages;
            accept ? sheet->accept() : sheet->reject();
        });
    };
    const QString caption = LoadResString(63097);
    list.m_separateValues = 0;
    look(true);
    EXPECT_TRUE(list.EditProperties(nullptr));
    list.m_separateValues = 1;
    look(false);
    EXPECT_FALSE(list.EditProperties(nullptr));
    look(true);
    EXPECT_TRUE(db.EditProperties(nullptr));
    EXPECT_TRUE(db.HasDatabaseSource()) << "the edited copy's link comes back";
    look(false);
    EXPECT_FALSE(list.RunWizard(nullptr));
    EXPECT_EQ(shown, (QStringList{caption + QStringLiteral(":2"), caption + QStringLiteral(":4"),
                                  caption + QStringLiteral(":5"), QStringLiteral(":5")}));
}
