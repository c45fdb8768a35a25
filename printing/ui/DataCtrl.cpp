#include "printing/ui/DataCtrl.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>

#include "barcode/Barcode.h"
#include "database/DatabaseLink.h"
#include "design/EditDialog.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/LogFont.h"
#include "model/Symbol.h"
#include "model/Text.h"
#include "model/ui/ImageSelect.h"
#include "platform/MessageBox.h"
#include "platform/Object.h"
#include "platform/StringTable.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/OptionList.h"
#include "variables/Variable.h"
#include "variables/VariableList.h"

namespace
{

int RoundHalfUp(double value)
{
    return int(value + 0.5);
}

// A text of a plain one-line text, or a barcode that is no 2D symbol, keys
// in on one line; the rest on several, with the long-text editor.
bool IsMultiLine(const CElement* element)
{
    if (element->GetKind() == kKindText)
        return static_cast<const CText*>(element)->m_fixedBox;
    if (element->GetKind() == kKindBarcode) {
        const int row = static_cast<const CBarcode*>(element)->GetSymbologyRow();
        return row == 24 || row == 27 || row == 32;
    }
    return false;
}

// The input an element's line has: a list of symbols, a picture's path, a
// text on several lines or one line.
int InputForm(const CElement* element)
{
    if (element->GetKind() == kKindSymbol)
        return 0;
    if (element->GetKind() == kKindPicture)
        return 1;
    return IsMultiLine(element) ? 2 : 3;
}

// The line already built that an element of the same field joins: the
// elements of one field show one value, and two lines under one prompt would
// ask for it twice. A typed element keeps the name of the field it showed
// when its label lost its data source (or of any source it had before), so
// it is that field's only under the same prompt. Only a line of the same
// input, visibility and keyboard rules is shared; in the element store each
// element has a column of its own, and none is.
CCtrlLine* LineOfField(const std::vector<std::unique_ptr<CCtrlLine>>& lines, const CCtrlLine& line)
{
    const CElement* element = line.m_element;
    const int kind = element->GetSourceKind();
    if (g_DatabaseLink.m_mode == 1 || (kind != kSourceDatabase && kind != kSourceKeyboard)
        || element->GetSourceName().isEmpty())
        return nullptr;
    for (const auto& other : lines) {
        const CElement* first = other->m_element;
        if (!first || first->GetSourceKind() != kind
            || first->GetSourceName().compare(element->GetSourceName(), Qt::CaseInsensitive) != 0
            || other->m_hidden != line.m_hidden || InputForm(first) != InputForm(element)
            || first->m_required != element->m_required || first->m_firstLabelOnly != element->m_firstLabelOnly)
            continue;
        if (kind == kSourceKeyboard && first->GetPrompt() != element->GetPrompt())
            continue;
        return other.get();
    }
    return nullptr;
}

// Arrows move the content one pixel, page clicks ten, whatever the size.
class CDataScroll : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    // The area sets its page steps to the viewport's size whenever it lays
    // itself out; they are put back after it.
    bool event(QEvent* event) override
    {
        const bool done = QScrollArea::event(event);
        Steps();
        return done;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool done = QScrollArea::eventFilter(watched, event);
        Steps();
        return done;
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        Steps();
    }

private:
    void Steps()
    {
        for (QScrollBar* bar : { horizontalScrollBar(), verticalScrollBar() }) {
            bar->setSingleStep(1);
            bar->setPageStep(10);
        }
    }
};

// Counting records needs an open recordset; without one the link would
// report a closed object.
bool HasRecords()
{
    return g_DatabaseLink.HasRecordset() && g_DatabaseLink.GetRecordCount() > 0;
}

bool StoreHasRecords()
{
    return g_DatabaseLink.m_mode == 1 && HasRecords();
}

// The element's face, weight and slant at the panel's input size: the
// element's own height is in label units and would not fit the list.
QFont SymbolFont(const CSymbol& symbol, const QFont& inputFont)
{
    const CLogFont* own = symbol.m_run.GetFont();
    if (!own)
        return inputFont;
    QFont font = own->MakeQFont();
    font.setPixelSize(inputFont.pixelSize() > 0 ? inputFont.pixelSize() : 12);
    return font;
}

} // namespace

CCtrlLine::CCtrlLine(CElement* element)
    : m_kind(element->GetKind()), m_element(element), m_order(element->GetEntryOrder())
{
    const bool database = element->GetSourceKind() == kSourceDatabase;
    m_hidden = database && element->m_hideDatabaseLine;
    m_readOnly = m_kind == kKindPicture || m_hidden;
}

CCtrlLine::CCtrlLine(CVariable* variable, const QString& part)
    : m_kind(variable->GetType()), m_variable(variable), m_part(part), m_order(variable->GetEntryOrder())
{
    m_hidden = variable->IsDatabaseInput();
    m_readOnly = m_kind == kTypeDateTime && variable->IsDatabaseInput();
}

CObject* CCtrlLine::Object() const
{
    return m_element ? static_cast<CObject*>(m_element) : static_cast<CObject*>(m_variable);
}

std::vector<CElement*> CCtrlLine::Elements() const
{
    std::vector<CElement*> elements;
    if (!m_element)
        return elements;
    elements.push_back(m_element);
    elements.insert(elements.end(), m_sameField.begin(), m_sameField.end());
    return elements;
}

std::vector<CObject*> CCtrlLine::Objects() const
{
    if (!m_element)
        return { m_variable };
    std::vector<CObject*> objects;
    for (CElement* element : Elements())
        objects.push_back(element);
    return objects;
}

QWidget* CCtrlLine::Input() const
{
    if (m_combo)
        return m_combo;
    if (m_multiEdit)
        return m_multiEdit;
    if (m_kind == kKindPicture && m_button1)
        return m_button1;
    return m_edit;
}

void CCtrlLine::SetText(const QString& text)
{
    if (m_multiEdit) {
        const QSignalBlocker block(m_multiEdit);
        m_multiEdit->setPlainText(text);
        m_multiEdit->moveCursor(QTextCursor::End);
    } else if (m_edit) {
        const QSignalBlocker block(m_edit);
        m_edit->setText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        m_edit->end(false);
    }
}

QString CCtrlLine::GetText() const
{
    if (m_multiEdit)
        return NormalizeLineBreaks(m_multiEdit->toPlainText());
    return m_edit ? m_edit->text() : QString();
}

bool CCtrlLine::SetFocus()
{
    QWidget* input = Input();
    if (!input || m_hidden || !input->isEnabled())
        return false;
    input->setFocus(Qt::OtherFocusReason);
    if (m_edit && input == m_edit)
        m_edit->selectAll();
    else if (m_multiEdit)
        m_multiEdit->selectAll();
    return true;
}

void CCtrlLine::Enable(bool enable)
{
    if (m_kind == kKindPicture && m_element) {
        if (m_button1)
            m_button1->setEnabled(enable);
        if (m_button2)
            m_button2->setEnabled(enable);
    } else if (m_combo) {
        m_combo->setEnabled(enable);
    } else if (m_multiEdit) {
        m_multiEdit->setEnabled(enable);
    } else if (m_edit) {
        m_edit->setEnabled(enable);
    }
}

CDataCtrl::CDataCtrl(QWidget* parent) : CDataPanel(148, parent)
{
    m_captionFont = QFont(QStringLiteral("MS Sans Serif"));
    m_captionFont.setStyleHint(QFont::SansSerif);
    m_captionFont.setPixelSize(12);
    m_inputFont = m_captionFont;
    m_captionFont.setWeight(QFont::Bold);
}

CDataCtrl::~CDataCtrl()
{
    for (auto& line : m_lines)
        if (line->m_refreshTimer)
            line->m_refreshTimer->stop();
}

bool CDataCtrl::Create(CPrintView* pane)
{
    AttachPane(pane);
    try {
        BuildLines();
        m_scroll = new CDataScroll(this);
        // A click beside the lines leaves the keys where they were: the area
        // itself takes no typing, and a scanned code would be lost in it.
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(false);
        m_content = new QWidget;
        LayoutLines();
        m_scroll->setWidget(m_content);
        m_scroll->horizontalScrollBar()->setSingleStep(1);
        m_scroll->horizontalScrollBar()->setPageStep(10);
        m_scroll->verticalScrollBar()->setSingleStep(1);
        m_scroll->verticalScrollBar()->setPageStep(10);
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000);
        return false;
    }
    setFixedSize(m_extent);
    m_scroll->setGeometry(0, 0, m_extent.width(), m_extent.height());
    FinishCreate(pane);
    m_created = true;
    return true;
}

void CDataCtrl::BuildLines()
{
    std::vector<std::unique_ptr<CCtrlLine>> lines;
    for (int i = 0; i < g_ElementList.GetCount(); ++i) {
        CElement* element = g_ElementList.GetAt(i);
        if (element->GetSourceKind() != kSourceKeyboard && element->GetSourceKind() != kSourceDatabase)
            continue;
        auto line = std::make_unique<CCtrlLine>(element);
        if (CCtrlLine* shared = LineOfField(lines, *line))
            shared->m_sameField.push_back(element);
        else
            lines.push_back(std::move(line));
    }
    for (int i = 0; i < g_VariableList.GetCount(); ++i) {
        CVariable* variable = g_VariableList.GetAt(i);
        if (!g_DataTree.IsVariableUsed(variable))
            continue;
        switch (variable->GetType()) {
        case kTypeOptionList:
            lines.push_back(std::make_unique<CCtrlLine>(variable, QString()));
            break;
        case kTypeIncNumber: {
            auto* number = static_cast<CIncNumber*>(variable);
            if (number->m_startSourceKind == 1)
                lines.push_back(std::make_unique<CCtrlLine>(variable, QStringLiteral("start")));
            if (number->m_limitSourceKind == 1)
                lines.push_back(std::make_unique<CCtrlLine>(variable, QStringLiteral("limit")));
            break;
        }
        case kTypeDateTime:
            if (static_cast<CDateTime*>(variable)->m_offsetInput != 0)
                lines.push_back(std::make_unique<CCtrlLine>(variable, QString()));
            break;
        default:
            break;
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a->m_order < b->m_order; });
    m_lines = std::move(lines);
}

void CDataCtrl::LayoutLines()
{
    const QFontMetrics metrics(m_inputFont);
    m_s = std::max(metrics.horizontalAdvance(QLatin1Char(' ')), 1);
    m_t = std::max(metrics.height(), 1);
    const int g = RoundHalfUp(m_t / 2.0);
    int y = g;
    int right = 0;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        CCtrlLine& line = *m_lines[size_t(i)];
        CreateControls(line, i, y);
        if (!line.m_hidden) {
            y = line.m_rect.bottom() + 1 + g;
            right = std::max(right, line.m_rect.right() + 1);
        }
    }
    m_extent = QSize(right, y + g);
    m_content->resize(m_extent);
}

void CDataCtrl::CreateControls(CCtrlLine& line, int i, int y)
{
    const int s = m_s, t = m_t;
    const int q = RoundHalfUp(t / 4.0);
    const int e = RoundHalfUp(1.5 * t);
    const int m = RoundHalfUp(3.5 * t);
    const int left = 43 * s, right = 108 * s;

    QString prompt;
    if (line.m_element)
        prompt = line.m_element->GetPrompt();
    else if (line.m_part == QLatin1String("start"))
        prompt = static_cast<CIncNumber*>(line.m_variable)->m_startPrompt;
    else if (line.m_part == QLatin1String("limit"))
        prompt = static_cast<CIncNumber*>(line.m_variable)->m_limitPrompt;
    else
        prompt = line.m_variable->GetPrompt();

    line.m_caption = new QLabel(prompt, m_content);
    // The designer's words as written: an "&" is no caption letter, a "<" no
    // markup.
    line.m_caption->setTextFormat(Qt::PlainText);
    line.m_caption->setObjectName(QString::number(1000 + i));
    line.m_caption->setFont(m_captionFont);
    line.m_caption->setFocusPolicy(Qt::NoFocus);
    const int textLines = int(prompt.count(QLatin1Char('\n'))) + 1;
    const QRect captionRect(2 * s, y + q, 40 * s, t * textLines);
    line.m_caption->setGeometry(captionRect);
    QRect rect = captionRect;

    auto sunken = [this](QWidget* w) {
        w->setFont(m_inputFont);
        w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(this);
    };
    if (line.m_kind == kKindSymbol && line.m_element) {
        line.m_combo = new QComboBox(m_content);
        line.m_symbolFont = std::make_unique<QFont>(SymbolFont(*static_cast<CSymbol*>(line.m_element), m_inputFont));
        for (int c = 33; c <= 254; ++c)
            line.m_combo->addItem(QString(QChar(c)));
        line.m_combo->setFont(*line.m_symbolFont);
        line.m_combo->setMaxVisibleItems(4);
        line.m_combo->setGeometry(left, y, right - left, t);
    } else if (line.m_kind == kTypeOptionList && line.m_variable) {
        line.m_combo = new QComboBox(m_content);
        static_cast<COptionList*>(line.m_variable)->FillCombo(line.m_combo);
        line.m_combo->setMaxVisibleItems(4);
        line.m_combo->setGeometry(left, y, right - left, e);
    } else if (line.m_element && IsMultiLine(line.m_element)) {
        line.m_multiEdit = new QPlainTextEdit(m_content);
        line.m_multiEdit->setObjectName(QString::number(2000 + i));
        line.m_multiEdit->setFrameShadow(QFrame::Sunken);
        line.m_multiEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        line.m_multiEdit->setTabChangesFocus(true);
        line.m_multiEdit->setReadOnly(line.m_readOnly);
        line.m_multiEdit->setGeometry(left, y, right - left, m);
        line.m_longText = new QPushButton(m_content);
        line.m_longText->setObjectName(QString::number(6000 + i));
        const QImage picture = LoadResPicture(288);
        line.m_longText->setIcon(picture.isNull() ? style()->standardIcon(QStyle::SP_FileDialogDetailedView)
                                                  : QIcon(QPixmap::fromImage(picture)));
        line.m_longText->setIconSize(QSize(16, 16));
        line.m_longText->setFocusPolicy(Qt::NoFocus);
        line.m_longText->setGeometry(left - 2 - 16, y + m - 2 - 16, 16, 16);
        rect = rect.united(line.m_longText->geometry());
        connect(line.m_longText, &QPushButton::clicked, this, [this, i] { OnLongText(i); });
        connect(line.m_multiEdit, &QPlainTextEdit::textChanged, this, [this, i] {
            if (m_lines[size_t(i)]->m_multiEdit->hasFocus())
                OnEdited(i);
        });
    } else {
        line.m_edit = new QLineEdit(m_content);
        line.m_edit->setReadOnly(line.m_readOnly);
        line.m_edit->setGeometry(left, y, right - left, e);
        connect(line.m_edit, &QLineEdit::textEdited, this, [this, i] { OnEdited(i); });
        if (line.m_kind == kKindPicture && line.m_element && line.m_element->GetSourceKind() != kSourceDatabase) {
            line.m_button1 = new QPushButton(LoadResString(63022), m_content);
            line.m_button1->setObjectName(QString::number(3000 + i));
            line.m_button1->setGeometry(left, y + e, s * 65 / 2, e);
            line.m_button2 = new QPushButton(LoadResString(63075), m_content);
            line.m_button2->setObjectName(QString::number(4000 + i));
            line.m_button2->setGeometry(right - s * 65 / 2, y + e, s * 65 / 2, e);
            for (QPushButton* b : { line.m_button1, line.m_button2 }) {
                b->setFont(m_inputFont);
                b->setFocusPolicy(Qt::StrongFocus);
                b->installEventFilter(this);
                rect = rect.united(b->geometry());
            }
            connect(line.m_button1, &QPushButton::clicked, this, [this, i] { OnChoosePicture(i); });
            connect(line.m_button2, &QPushButton::clicked, this, [this, i] { OnClearPicture(i); });
        }
    }
    if (line.m_edit) {
        line.m_edit->setObjectName(QString::number(2000 + i));
        sunken(line.m_edit);
        rect = rect.united(line.m_edit->geometry());
    }
    if (line.m_multiEdit) {
        sunken(line.m_multiEdit);
        rect = rect.united(line.m_multiEdit->geometry());
    }
    if (line.m_combo) {
        line.m_combo->setObjectName(QString::number(5000 + i));
        sunken(line.m_combo);
        if (line.m_symbolFont)
            line.m_combo->setFont(*line.m_symbolFont);
        rect = rect.united(line.m_combo->geometry());
        connect(line.m_combo, &QComboBox::currentIndexChanged, this, [this, i] { OnComboChanged(i); });
    }
    line.m_rect = rect;
    if (line.m_hidden)
        for (QWidget* w : { static_cast<QWidget*>(line.m_caption), line.Input(), static_cast<QWidget*>(line.m_edit),
                 static_cast<QWidget*>(line.m_longText), static_cast<QWidget*>(line.m_button1),
                 static_cast<QWidget*>(line.m_button2) })
            if (w)
                w->hide();
    line.m_refreshTimer = new QTimer(this);
    line.m_refreshTimer->setSingleShot(true);
    line.m_refreshTimer->setInterval(kRefreshDelay);
    line.m_refreshTimer->setObjectName(QStringLiteral("refresh%1").arg(2000 + i));
    connect(line.m_refreshTimer, &QTimer::timeout, this, [this, i] { OnRefreshTimer(i); });
}

void CDataCtrl::SelectOption(CCtrlLine& line, const QString& key)
{
    const QSignalBlocker block(line.m_combo);
    line.m_combo->setCurrentIndex(line.m_combo->findText(key, Qt::MatchExactly));
}

void CDataCtrl::LoadLines()
{
    for (auto& owned : m_lines) {
        CCtrlLine& line = *owned;
        if (line.m_element) {
            const QString value = line.m_element->GetSourceValue(0);
            SetLineValue(line, value);
            // The typed value of a shared line is each of its elements' value.
            if (!line.m_sameField.empty() && line.m_element->GetSourceKind() == kSourceKeyboard)
                SetLineInput(line, value, 1);
        } else if (line.m_kind == kTypeOptionList) {
            if (StoreHasRecords()) {
                const QString key = g_DatabaseLink.GetFieldText(line.m_variable->GetName());
                g_DataTree.SetInputValue(line.m_variable, key, 2, line.m_variable->GetName(), 1);
                SelectOption(line, key);
            } else if (line.m_combo && line.m_combo->count() > 0) {
                const QSignalBlocker block(line.m_combo);
                line.m_combo->setCurrentIndex(0);
            }
        } else if (line.m_kind == kTypeDateTime) {
            line.SetText(line.m_variable->GetSourceValue(0));
        } else {
            line.SetText(QString());
        }
        line.Enable(true);
    }
    MarkRefusedValues();
}

void CDataCtrl::AdvanceLabel()
{
    for (auto& owned : m_lines) {
        CCtrlLine& line = *owned;
        if (line.m_element && line.m_element->GetSourceKind() == kSourceKeyboard && line.m_element->m_required) {
            SetLineValue(line, QString());
            for (CElement* element : line.Elements())
                element->SetInputValue(QString(), -1, QString(), 1);
        }
        line.Enable(g_DataTree.IsInputEnabled(line.Object()));
    }
    MarkRefusedValues();
}

bool CDataCtrl::FocusFirst()
{
    for (auto& line : m_lines)
        if (line->SetFocus()) {
            m_scroll->ensureWidgetVisible(line->Input());
            return true;
        }
    return false;
}

bool CDataCtrl::FocusFirstLine()
{
    return FocusRefusedCount() || FocusFirst();
}

bool CDataCtrl::FocusRefusedCount()
{
    // A decimal count refuses a keyed start or limit its digits do not count
    // when the label is prepared; the refused field is where it is typed again.
    for (auto& line : m_lines) {
        if (line->m_kind != kTypeIncNumber || !line->m_edit)
            continue;
        const auto* number = static_cast<const CIncNumber*>(line->m_variable);
        const QString typed = line->m_edit->text();
        const bool read = line->m_part != QLatin1String("limit") || number->m_limitMode != CIncNumber::kNoLimit;
        if (read && !number->DigitsCount(typed) && line->SetFocus()) {
            m_scroll->ensureWidgetVisible(line->Input());
            return true;
        }
    }
    return false;
}

void CDataCtrl::ShowRecord(bool show)
{
    if (g_DatabaseLink.m_mode == -1 || !HasRecords())
        return;
    const bool store = g_DatabaseLink.m_mode == 1;
    bool longFields = false;
    QStringList longList;
    for (auto& owned : m_lines) {
        CCtrlLine& line = *owned;
        if (line.m_element) {
            bool shown = false;
            for (CElement* element : line.Elements()) {
                QString field;
                if (element->GetSourceKind() == kSourceDatabase)
                    field = store ? element->GetName() : element->GetSourceName();
                else if (element->GetSourceKind() == kSourceKeyboard && store)
                    field = element->GetName();
                if (field.isEmpty())
                    continue;
                const QString text = g_DatabaseLink.GetFieldText(field);
                g_DataTree.SetInputValue(element, text, 2, element->GetSourceName(), 1);
                if (show && !shown)
                    SetLineValue(line, text);
                shown = true;
                if (text.size() > 254 && g_DatabaseLink.IsTextField(field)) {
                    longList << element->GetName() + QStringLiteral(" / ") + field;
                    longFields = true;
                }
            }
        } else if (line.m_kind == kTypeOptionList) {
            if (!store)
                continue;
            const QString key = g_DatabaseLink.GetFieldText(line.m_variable->GetName());
            g_DataTree.SetInputValue(line.m_variable, key, 2, line.m_variable->GetName(), 1);
            if (show)
                SelectOption(line, key);
        } else if (line.m_kind == kTypeDateTime) {
            QString field;
            if (line.m_variable->IsDatabaseInput())
                field = store ? line.m_variable->GetName() : line.m_variable->GetDatabaseField();
            else if (store)
                field = line.m_variable->GetName();
            if (field.isEmpty())
                continue;
            const QString text = g_DatabaseLink.GetFieldText(field);
            g_DataTree.SetInputValue(line.m_variable, text, 2, field, 1);
            if (show)
                line.SetText(text);
        }
    }
    g_DatabaseLink.m_textDriverWarning = longFields;
    g_DatabaseLink.m_textDriverWarningText = longList.join(QStringLiteral(", "));
    MarkRefusedValues();
}

void CDataCtrl::SetLineValue(CCtrlLine& line, const QString& value)
{
    if (line.m_kind == kKindSymbol && line.m_combo) {
        const QSignalBlocker block(line.m_combo);
        const int index = value.isEmpty() ? -1 : int(value.at(0).unicode()) - 33;
        line.m_combo->setCurrentIndex(index >= 0 && index < line.m_combo->count() ? index : -1);
    } else {
        line.SetText(value);
    }
}

void CDataCtrl::ResetElementLines()
{
    for (auto& owned : m_lines) {
        CCtrlLine& line = *owned;
        if (!line.m_element || line.m_element->GetSourceKind() != kSourceKeyboard)
            continue;
        const QString value = line.m_element->GetSourceValue(1);
        for (CElement* element : line.Elements())
            g_DataTree.SetInputValue(element, value, -1, QString(), 1);
        SetLineValue(line, value);
    }
    MarkRefusedValues();
}

bool CDataCtrl::GetLookupValue(QString& text)
{
    const QString key = g_DatabaseLink.GetKeyFieldName();
    for (auto& owned : m_lines) {
        CCtrlLine& line = *owned;
        QString value;
        const std::vector<CElement*> elements = line.Elements();
        const auto named = std::find_if(
            elements.begin(), elements.end(), [&key](const CElement* element) { return element->GetName() == key; });
        if (named != elements.end())
            value = (*named)->GetBareValue();
        else if (line.m_kind == kTypeOptionList && line.m_variable->GetName() == key)
            value = line.m_variable->GetValue();
        else if (line.m_kind == kTypeDateTime && line.m_variable->IsKeyboardInput()
                 && line.m_variable->GetName() == key)
            value = QString::number(static_cast<CDateTime*>(line.m_variable)->m_inputOffset);
        else
            continue;
        value = value.trimmed();
        if (value.isEmpty()) {
            AppMessageBox(63059, MB_OK | MB_ICONWARNING);
            line.SetFocus();
            return false;
        }
        text = value;
        return true;
    }
    return true;
}

bool CDataCtrl::SaveToElementStore()
{
    std::vector<std::pair<QString, QString>> values;
    for (auto& owned : m_lines) {
        CCtrlLine& line = *owned;
        if (line.m_element)
            for (const CElement* element : line.Elements())
                values.emplace_back(element->GetName(), element->GetBareValue());
        else if (line.m_kind == kTypeOptionList)
            values.emplace_back(line.m_variable->GetName(), static_cast<COptionList*>(line.m_variable)->GetSelectedKey());
        else if (line.m_kind == kTypeDateTime && line.m_variable->IsKeyboardInput())
            values.emplace_back(line.m_variable->GetName(),
                QString::number(static_cast<CDateTime*>(line.m_variable)->m_inputOffset));
    }
    if (g_DatabaseLink.m_storeCopyQty && g_DatabaseLink.TableHasColumn(QStringLiteral("CopyQty"))) {
        CPrintView* pane = GetPane();
        values.emplace_back(QStringLiteral("CopyQty"),
            pane && pane->GetPrintCtrl() ? pane->GetPrintCtrl()->GetQuantityText() : QStringLiteral("1"));
    }
    // The record is written whole or not at all: the values it had are put
    // back when the store refuses one.
    std::vector<std::pair<QString, QString>> previous;
    for (const auto& [column, text] : values) {
        // A column the store lacks is refused by the write, which says so.
        const QString before = g_DatabaseLink.TableHasColumn(column) ? g_DatabaseLink.GetFieldText(column) : QString();
        if (!g_DatabaseLink.SetStoreValue(column, text)) {
            for (auto it = previous.rbegin(); it != previous.rend(); ++it)
                g_DatabaseLink.SetStoreValue(it->first, it->second);
            return false;
        }
        previous.emplace_back(column, before);
    }
    return true;
}

void CDataCtrl::SetLineInput(const CCtrlLine& line, const QString& value, int refresh)
{
    for (CObject* object : line.Objects())
        g_DataTree.SetInputValue(object, value, 1, line.m_part, refresh);
}

void CDataCtrl::MarkRefusedValue(CCtrlLine& line)
{
    QWidget* input = line.m_multiEdit ? static_cast<QWidget*>(line.m_multiEdit) : line.m_edit;
    if (!input || !line.m_element)
        return;
    QString refusal;
    for (const CElement* element : line.Elements())
        if (const auto* text = DynamicDowncast<CText>(element); text && refusal.isEmpty())
            refusal = text->NumberRefusal();
    const bool refused = !refusal.isEmpty();
    if (input->property("refused").toBool() == refused && input->toolTip() == refusal)
        return;
    input->setProperty("refused", refused);
    input->setToolTip(refusal);
    if (!refused) {
        // Back to the panel's colours.
        input->setPalette(QPalette());
        return;
    }
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, QColor(255, 228, 228));
    palette.setColor(QPalette::Text, QColor(160, 0, 0));
    input->setPalette(palette);
}

void CDataCtrl::MarkRefusedValues()
{
    for (auto& line : m_lines)
        MarkRefusedValue(*line);
}

void CDataCtrl::OnEdited(int index)
{
    CCtrlLine& line = *m_lines[size_t(index)];
    SetLineInput(line, line.GetText(), 0);
    MarkRefusedValue(line);
    line.m_refreshTimer->start();
}

void CDataCtrl::OnRefreshTimer(int index)
{
    CCtrlLine& line = *m_lines[size_t(index)];
    line.m_refreshTimer->stop();
    for (CObject* object : line.Objects())
        g_DataTree.RefreshDependants(object);
}

void CDataCtrl::CommitTyping()
{
    for (int i = 0; i < int(m_lines.size()); ++i)
        if (m_lines[size_t(i)]->m_refreshTimer->isActive())
            OnRefreshTimer(i);
}

void CDataCtrl::OnComboChanged(int index)
{
    CCtrlLine& line = *m_lines[size_t(index)];
    SetLineInput(line, line.m_combo->currentText(), 1);
}

void CDataCtrl::OnChoosePicture(int index)
{
    CImageSelect dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    CCtrlLine& line = *m_lines[size_t(index)];
    const QString path = dialog.GetPathName();
    // The elements take the picture the chooser read for its preview.
    const CChosenPicture chosen(path, dialog.ChosenPicture());
    SetLineInput(line, path, 1);
    line.SetText(path);
}

void CDataCtrl::OnClearPicture(int index)
{
    CCtrlLine& line = *m_lines[size_t(index)];
    SetLineInput(line, QString(), 1);
    line.SetText(QString());
}

void CDataCtrl::OnLongText(int index)
{
    CCtrlLine& line = *m_lines[size_t(index)];
    CEditDialog dialog(this);
    dialog.SetText(line.GetText());
    dialog.SetReadOnly(line.m_readOnly);
    if (dialog.exec() == QDialog::Accepted) {
        const QString text = NormalizeLineBreaks(dialog.GetText());
        SetLineInput(line, text, 1);
        line.SetText(text);
        MarkRefusedValue(line);
    }
    // Over records the keys go back to the search box, where the next code
    // is scanned: in the text its digits and Return would become the text's
    // value. Without records the text goes on being typed.
    CPrintView* pane = GetPane();
    if (pane && pane->GetNavigator())
        pane->FocusFirstLine();
    else if (QWidget* input = line.Input())
        input->setFocus();
}

int CDataCtrl::LineOfWidget(QObject* widget) const
{
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const CCtrlLine& line = *m_lines[size_t(i)];
        if (widget == line.m_edit || widget == line.m_multiEdit || widget == line.m_combo || widget == line.m_button1
            || widget == line.m_button2)
            return i;
    }
    return -1;
}

bool CDataCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const int index = LineOfWidget(watched);
        if (index >= 0) {
            CCtrlLine& line = *m_lines[size_t(index)];
            if (event->type() == QEvent::FocusIn) {
                for (CObject* object : line.Objects())
                    g_DataTree.HighlightDependants(object, true);
                if (m_scroll)
                    m_scroll->ensureVisible(0, line.m_rect.center().y(), 0, line.m_rect.height() / 2 + 1);
            } else {
                for (CObject* object : line.Objects())
                    g_DataTree.HighlightDependants(object, false);
                if (line.m_refreshTimer->isActive())
                    OnRefreshTimer(index);
            }
        }
    }
    return CDataPanel::eventFilter(watched, event);
}

void CDataCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    CDataPanel::keyPressEvent(event);
}

void CDataCtrl::reject()
{
    if (CPrintView* pane = GetPane())
        pane->CloseIfIdle();
}

void CDataCtrl::SetPlacement(const QRect& rect)
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_rect = rect;
    CDataPanel::SetPlacement(rect);
    UpdateScrollBars();
}

void CDataCtrl::UpdateScrollBars()
{
    if (!m_scroll)
        return;
    m_scroll->setGeometry(0, 0, width(), height());
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool CDataCtrl::DestroyWindow()
{
    for (auto& line : m_lines)
        if (line->m_refreshTimer)
            line->m_refreshTimer->stop();
    m_lines.clear();
    if (m_scroll) {
        delete m_scroll;
        m_scroll = nullptr;
        m_content = nullptr;
    }
    return CDataPanel::DestroyWindow();
}

void InstallDataEntryPanel()
{
    CPrintView::SetDataPanelMaker([](CPrintView* pane) -> CDataPanel* { return new CDataCtrl(pane); });
}
