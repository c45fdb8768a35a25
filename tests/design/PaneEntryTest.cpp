// What the operator types into a number field of an element's pane is taken
// the same way whichever way the field is left: Tab, a click on another
// field, on the canvas, on a toolbar button or into a menu, Enter, or Ctrl+S
// with the field still focused. A field tied to another (a picture's side kept
// in proportion, a turned box's sides) moves it alike, and one Undo takes the
// entry back whole.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/MainFrame.h"
#include "barcode/BarcodeFactory.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/PDF417.h"
#include "barcode/QRCode.h"
#include "barcode/UccEan128.h"
#include "design/DesignView.h"
#include "design/Tab.h"
#include "model/ArcText.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Line.h"
#include "model/Region.h"
#include "model/SignData.h"
#include "model/Symbol.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
// A wait for a state ends when the state comes; its deadline is for a loaded machine.
constexpr int kEntryWaitMs = 60000;

// The ways the operator ends an entry.
enum class Leave { Return, Tab, ClickField, ClickCanvas, ToolbarButton, Menu, SaveKey };

const char* Name(Leave way)
{
    switch (way) {
    case Leave::Return:
        return "Return";
    case Leave::Tab:
        return "Tab";
    case Leave::ClickField:
        return "a click on another field";
    case Leave::ClickCanvas:
        return "a click on the canvas";
    case Leave::ToolbarButton:
        return "a toolbar button";
    case Leave::Menu:
        return "a menu item";
    case Leave::SaveKey:
        return "Ctrl+S";
    }
    return "";
}

// What the label file holds of the element.
QByteArray Stored(const CElement* element)
{
    CArchive ar;
    ar.WriteObject(element);
    return ar.Buffer();
}

// Each element the first of a new label, set up as its form expects it for
// every field to take a number: named, so that the saved label gives it back.
using Maker = std::function<CElement*()>;

template <class E> E* Created(const char* className, const char* name)
{
    auto* element = static_cast<E*>(g_ElementList.CreateElement(QLatin1String(className)));
    element->m_name = QLatin1String(name);
    return element;
}

CElement* NewLine()
{
    auto* line = Created<CLine>("CLine", "Line");
    line->m_start = { 100, 200 };
    line->m_end = { 600, 200 };
    line->m_thickness = 5;
    line->ApplyProperties();
    return line;
}

CElement* NewBox(int rotation)
{
    auto* box = Created<CBox>("CBox", "Box");
    box->SetRotationField(rotation);
    box->SetRect(nullptr, CRect(300, 200, 600, 300));
    box->m_lineWidth = 5;
    box->ApplyProperties();
    return box;
}

CElement* NewRegion()
{
    auto* region = Created<CRegion>("CRegion", "Region");
    region->SetRect(0, 100, 100, 400, 300);
    region->m_origin = { 100, 100 };
    region->ApplyProperties();
    return region;
}

CElement* NewSymbol()
{
    auto* symbol = Created<CSymbol>("CSymbol", "Symbol");
    symbol->m_run.m_x = 100;
    symbol->m_run.m_y = 100;
    symbol->m_run.SetPointSize(24);
    symbol->SetCharacter(QLatin1Char('E'));
    symbol->ApplyProperties();
    return symbol;
}

CElement* NewArc()
{
    auto* arc = Created<CArcText>("CArcText", "Arc");
    arc->m_centre = { 400, 400 };
    arc->m_radius = 250;
    arc->m_font.SetHeight(60, true);
    arc->m_designText = QStringLiteral("ROUND");
    arc->ApplyProperties();
    return arc;
}

CElement* NewText()
{
    auto* text = Created<CText>("CText", "Text");
    text->m_origin = { 100, 100 };
    text->m_designText = QStringLiteral("Quorvane");
    text->ApplyProperties();
    return text;
}

// A keyed-in number in a box of several lines, its spacing in percent, with a
// length rule and a number format: each field of the formatting page takes a
// number.
CElement* NewBoxedText()
{
    auto* text = Created<CText>("CText", "Text");
    text->m_sourceKind = kSourceKeyboard;
    text->m_origin = { 100, 100 };
    text->m_designText = QStringLiteral("12");
    text->m_fixedBox = true;
    text->m_box = CRect(100, 100, 500, 300);
    text->m_maxLines = 3;
    text->m_lineSpacingMode = 1;
    text->m_lineSpacing = 100;
    text->m_lengthRule = 2;
    text->m_length = 8;
    text->m_numberFormat = 4;
    text->m_decimals = 2;
    text->ApplyProperties();
    return text;
}

// A picture twice as wide as high, turned or not, its proportions kept or not.
CElement* NewPicture(const QString& file, bool keepAspect, int rotation)
{
    auto* image = Created<CImage>("CImage", "Picture");
    EXPECT_TRUE(image->LoadFromFile(nullptr, file, 0, false));
    image->m_designPath = image->m_path;
    image->m_keepAspect = keepAspect ? 1 : 0;
    image->m_origin = { 100, 100 };
    image->m_rect = CRect(100, 100, 500, 300);
    image->ApplyProperties();
    if (rotation)
        image->RotateAndResize(nullptr, rotation * 100);
    image->m_rotation = rotation;
    image->ApplyProperties();
    return image;
}

CElement* NewBarcode()
{
    CBarcode* barcode = NewBarcodeOfSymbology(kSymCode39);
    barcode->m_name = QStringLiteral("Barcode");
    barcode->m_sourceKind = kSourceKeyboard;
    barcode->m_designValue = QStringLiteral("AB12");
    barcode->m_barOrigin = { 100, 100 };
    barcode->m_lengthRule = 2;
    barcode->m_length = 8;
    g_ElementList.AddElement(barcode);
    barcode->ApplyProperties();
    return barcode;
}

template <class E> CElement* NewSymbolBarcode(const char* name, const char* data)
{
    auto* barcode = new E;
    barcode->m_name = QLatin1String(name);
    barcode->m_barOrigin = { 100, 200 };
    barcode->m_designValue = QLatin1String(data);
    g_ElementList.AddElement(barcode);
    barcode->ApplyProperties();
    return barcode;
}

struct Field {
    const char* pane;
    Maker make;
    int id;
    const char* typed;
    int page = 0; // the tab of a tabbed form
};

class PaneEntryTest : public BarcodeTest
{
protected:
    void SetUp() override
    {
        BarcodeTest::SetUp();
        SelectTestStock();
        ASSERT_TRUE(m_dir.isValid());
        m_label = m_dir.filePath(QStringLiteral("entry.labz"));
        InstallDesignForms();
        m_frame = ShowFrame(m_document, 1280, 900);
        // Ctrl+S saves the label as the program's File > Save does.
        m_frame->SetCommandHandler(57603, [this] { m_document.Save(); });
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get(), kEntryWaitMs));
    }
    void TearDown() override
    {
        m_frame.reset();
        SetRightPaneFactory(nullptr);
        ResetLabelState();
        BarcodeTest::TearDown();
    }

    QString Picture()
    {
        if (m_picture.isEmpty())
            m_picture = BlackPictureFile(m_dir, QStringLiteral("wide.png"), 80, 40);
        return m_picture;
    }

    // A new label holding the element, saved, its form in the right pane.
    CElement* ShowNew(const Field& f)
    {
        EXPECT_TRUE(m_frame->NewLabel());
        CElement* element = f.make();
        EXPECT_TRUE(m_document.DoSave(m_label));
        EXPECT_TRUE(m_frame->ShowElementView(element));
        if (f.page)
            if (auto* tab = m_frame->GetRightPane()->findChild<CTab*>())
                tab->setCurrentIndex(f.page);
        return element;
    }
    // The control numbered id that shows in the pane.
    QWidget* Control(int id) const
    {
        for (QWidget* w : m_frame->GetRightPane()->findChildren<QWidget*>(QString::number(id)))
            if (w->isVisibleTo(m_frame->GetRightPane()) && w->isEnabled())
                return w;
        return nullptr;
    }
    // Scrolls every scroll area around the widget until it shows.
    static void Reveal(QWidget* widget)
    {
        for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                area->ensureWidgetVisible(widget);
    }
    // The operator types over the field, keystroke by keystroke.
    static void TypeInto(QWidget* field, const QString& text)
    {
        Reveal(field);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, kEntryWaitMs));
        if (auto* combo = qobject_cast<QComboBox*>(field)) {
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), text);
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
            spin->selectAll();
            QTest::keyClicks(spin, text);
        } else {
            static_cast<QLineEdit*>(field)->selectAll();
            QTest::keyClicks(field, text);
        }
    }
    // Another field of the pane to click into: a plain edit that shows.
    QLineEdit* OtherField(const QWidget* typed) const
    {
        for (QLineEdit* edit : m_frame->GetRightPane()->findChildren<QLineEdit*>()) {
            if (edit == typed || edit->parentWidget() == typed || !edit->isVisibleTo(m_frame->GetRightPane())
                || !edit->isEnabled() || qobject_cast<QComboBox*>(edit->parentWidget())
                || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                continue;
            return edit;
        }
        return nullptr;
    }
    QToolButton* ToolbarButton(int command) const
    {
        for (QToolBar* bar : m_frame->findChildren<QToolBar*>())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(m_frame->Command(command))))
                return button;
        return nullptr;
    }

    // Ends the entry into the field as the operator does.
    void LeaveField(QWidget* field, Leave way)
    {
        switch (way) {
        case Leave::Return:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        case Leave::Tab:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ASSERT_TRUE(QTest::qWaitFor([field] { return !field->hasFocus(); }, kEntryWaitMs));
            break;
        case Leave::ClickField: {
            QLineEdit* other = OtherField(field);
            ASSERT_NE(other, nullptr);
            Reveal(other);
            ClickThroughWindow(other);
            ASSERT_TRUE(QTest::qWaitFor([other] { return other->hasFocus(); }, kEntryWaitMs));
            break;
        }
        case Leave::ClickCanvas: {
            QWidget* viewport = m_frame->GetDesignView()->viewport();
            ClickThroughWindow(viewport, QPoint(viewport->width() - 8, viewport->height() - 8));
            ASSERT_TRUE(QTest::qWaitFor([this] { return m_frame->GetDesignView()->hasFocus(); }, kEntryWaitMs));
            break;
        }
        case Leave::ToolbarButton: {
            // Actual size: a command that leaves the label as it is.
            m_frame->UpdateCommands();
            QToolButton* button = ToolbarButton(32782);
            ASSERT_NE(button, nullptr);
            ASSERT_TRUE(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case Leave::Menu: {
            // View > Zoom to fit, through the menu bar.
            QAction* command = m_frame->Command(32783);
            QMenu* menu = nullptr;
            for (QAction* title : m_frame->menuBar()->actions())
                if (title->menu() && title->menu()->actions().contains(command))
                    menu = title->menu();
            ASSERT_NE(menu, nullptr);
            QMenuBar* bar = m_frame->menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
            ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, kEntryWaitMs));
            ASSERT_TRUE(command->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
            ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, kEntryWaitMs));
            // The screen without a window manager leaves the closed menu the
            // active window; a desktop gives the activation back.
            m_frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get(), kEntryWaitMs));
            break;
        }
        case Leave::SaveKey:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            break;
        }
    }

    // The element as the label holds it after the entry ended the given way,
    // and as the label file gives it back when saved then.
    struct Result {
        QByteArray before;
        QByteArray entered;
        QByteArray reopened;
    };
    Result Entered(const Field& f, Leave way)
    {
        Result result;
        CElement* element = ShowNew(f);
        const QString name = element->m_name;
        result.before = Stored(element);
        QWidget* field = Control(f.id);
        EXPECT_NE(field, nullptr) << "no field " << f.id << " shows";
        if (!field)
            return result;
        TypeInto(field, QLatin1String(f.typed));
        LeaveField(field, way);
        result.entered = Stored(element);
        if (way != Leave::SaveKey && way != Leave::Return)
            return result;
        // Enter alone leaves the label to be saved.
        if (way == Leave::Return) {
            EXPECT_TRUE(m_document.DoSave(m_label));
        }
        EXPECT_TRUE(m_frame->OpenLabel(m_label));
        const CElement* reopened = g_ElementList.FindByName(name);
        EXPECT_NE(reopened, nullptr);
        if (reopened)
            result.reopened = Stored(reopened);
        return result;
    }

    std::vector<Field> Fields()
    {
        const Maker line = NewLine;
        const Maker box = [] { return NewBox(0); };
        const Maker turnedBox = [] { return NewBox(90); };
        const Maker region = NewRegion;
        const Maker symbol = NewSymbol;
        const Maker arc = NewArc;
        const Maker text = NewText;
        const Maker boxed = NewBoxedText;
        const Maker kept = [this] { return NewPicture(Picture(), true, 0); };
        const Maker keptTurned = [this] { return NewPicture(Picture(), true, 90); };
        const Maker free = [this] { return NewPicture(Picture(), false, 0); };
        const Maker barcode = NewBarcode;
        const Maker gs1128 = [] { return NewSymbolBarcode<CUccEan128>("GS1-128", "(01)09501101020917"); };
        const Maker dataBar = [] { return NewSymbolBarcode<CGS1DataBar>("DataBar", "(01)09501101020917"); };
        const Maker dataMatrix = [] { return NewSymbolBarcode<CDataMatrix>("DataMatrix", "Quorvane 2D"); };
        const Maker gs1Matrix = [] { return NewSymbolBarcode<CGS1DMatrix>("GS1Matrix", "(01)09501101020917"); };
        const Maker pdf417 = [] { return NewSymbolBarcode<CPDF417>("PDF417", "Quorvane 2D"); };
        const Maker qr = [] { return NewSymbolBarcode<CQRCode>("QR", "Quorvane 2D"); };
        return {
            { "line", line, 1024, "12.5" },
            { "line", line, 1025, "33" },
            { "line", line, 1028, "16.1" },
            { "line", line, 1013, "1.5" },
            { "box", box, 1002, "12.5" },
            { "box", box, 1005, "33" },
            { "box", box, 1008, "45" },
            { "box", box, 1007, "22.2" },
            { "box", box, 1013, "1.5" },
            { "turned box", turnedBox, 1008, "45" },
            { "turned box", turnedBox, 1007, "22.2" },
            { "region", region, 1002, "12.5" },
            { "region", region, 1005, "33" },
            { "region", region, 1008, "45" },
            { "region", region, 1007, "22.2" },
            { "symbol", symbol, 1002, "12.5" },
            { "symbol", symbol, 1005, "33" },
            { "symbol", symbol, 1040, "37" },
            { "arc text", arc, 1002, "12.5" },
            { "arc text", arc, 1005, "33" },
            { "arc text", arc, 1110, "30" },
            { "arc text", arc, 1029, "90" },
            { "arc text", arc, 1040, "21" },
            { "text", text, 1002, "12.5" },
            { "text", text, 1005, "33" },
            { "text", text, 1040, "19" },
            { "text", boxed, 1007, "25", 1 },
            { "text", boxed, 1008, "55", 1 },
            { "text", boxed, 1206, "7", 1 },
            { "text", boxed, 1207, "31", 1 },
            { "text", boxed, 1104, "150", 1 },
            { "text", boxed, 1105, "2", 1 },
            { "text", boxed, 1278, "5", 1 },
            { "text", boxed, 1646, "3", 1 },
            { "picture", kept, 1002, "12.5" },
            { "picture", kept, 1005, "33" },
            { "picture kept in proportion", kept, 1008, "25" },
            { "picture kept in proportion", kept, 1007, "10.3" },
            { "turned picture kept in proportion", keptTurned, 1008, "15" },
            { "turned picture kept in proportion", keptTurned, 1007, "30" },
            { "picture", free, 1008, "25" },
            { "picture", free, 1007, "10.3" },
            { "barcode", barcode, 1002, "12.5" },
            { "barcode", barcode, 1005, "33" },
            { "barcode", barcode, 1007, "20", 1 },
            { "barcode", barcode, 1278, "5", 1 },
            { "GS1-128", gs1128, 1002, "12.5" },
            { "GS1-128", gs1128, 1005, "33" },
            { "GS1-128", gs1128, 1007, "20" },
            { "GS1 DataBar", dataBar, 1002, "12.5" },
            { "GS1 DataBar", dataBar, 1005, "33" },
            { "GS1 DataBar", dataBar, 1126, "20" },
            { "DataMatrix", dataMatrix, 1002, "12.5" },
            { "DataMatrix", dataMatrix, 1005, "33" },
            { "DataMatrix", dataMatrix, 1126, "20" },
            { "GS1 DataMatrix", gs1Matrix, 1002, "12.5" },
            { "GS1 DataMatrix", gs1Matrix, 1126, "20" },
            { "PDF417", pdf417, 1002, "12.5" },
            { "PDF417", pdf417, 1005, "33" },
            { "PDF417", pdf417, 1398, "5" },
            { "PDF417", pdf417, 1126, "20" },
            { "PDF417", pdf417, 1400, "4" },
            { "PDF417", pdf417, 1410, "6" },
            { "QR Code", qr, 1002, "12.5" },
            { "QR Code", qr, 1005, "33" },
            { "QR Code", qr, 1126, "20" },
        };
    }

    QTemporaryDir m_dir;
    QString m_label;
    QString m_picture;
    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
}

// Every number field of every element's pane against every way of leaving
// it: the element ends as Enter leaves it, which moves it, and one Undo
// brings back the element as it was before the entry.
TEST_F(PaneEntryTest, EveryNumberFieldIsTakenHoweverItIsLeft)
{
    const Leave ways[]
        = { Leave::Tab, Leave::ClickField, Leave::ClickCanvas, Leave::ToolbarButton, Leave::Menu, Leave::SaveKey };
    for (const Field& f : Fields()) {
        SCOPED_TRACE(QStringLiteral("%1 %2 typed \"%3\"")
                         .arg(QLatin1String(f.pane))
                         .arg(f.id)
                         .arg(QLatin1String(f.typed))
                         .toStdString());
        const Result reference = Entered(f, Leave::Return);
        ASSERT_FALSE(reference.entered.isEmpty());
        ASSERT_NE(reference.entered, reference.before) << "Enter changes the element";
        for (const Leave way : ways) {
            SCOPED_TRACE(Name(way));
            const Result result = Entered(f, way);
            EXPECT_EQ(Hex(result.entered), Hex(reference.entered));
            if (way == Leave::SaveKey) {
                EXPECT_EQ(Hex(result.reopened), Hex(reference.reopened)) << "the saved label holds the entry";
                continue;
            }
            if (!m_frame->SendCommand(57643)) {
                ADD_FAILURE() << "nothing to undo";
                continue;
            }
            const CElement* undone = g_ElementList.GetCount() == 1 ? g_ElementList.GetAt(0) : nullptr;
            ASSERT_NE(undone, nullptr);
            EXPECT_EQ(Hex(Stored(undone)), Hex(reference.before)) << "one Undo takes the entry back";
        }
    }
}

// The proportions kept: whichever side is typed, both sides move by the
// picture's ratio, and the label file keeps both.
TEST_F(PaneEntryTest, APictureKeepsItsProportionsHoweverTheSideIsLeft)
{
    struct Case {
        Field field;
        CRect rect;
    };
    const Maker kept = [this] { return NewPicture(Picture(), true, 0); };
    const Case cases[] = {
        { { "picture", kept, 1008, "25" }, CRect(100, 100, 350, 225) },
        { { "picture", kept, 1007, "10.3" }, CRect(100, 100, 306, 203) },
    };
    for (const Case& c : cases) {
        for (const Leave way : { Leave::Return, Leave::Tab, Leave::ClickCanvas, Leave::SaveKey }) {
            SCOPED_TRACE(
                QStringLiteral("%1 typed %2, %3").arg(c.field.id).arg(c.field.typed).arg(Name(way)).toStdString());
            Entered(c.field, way);
            const auto* image = dynamic_cast<const CImage*>(g_ElementList.FindByName(QStringLiteral("Picture")));
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->m_rect, c.rect);
        }
    }
}
