#include "app/ui/CaptionBuddies.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace
{
bool TakesFocus(const QWidget* widget)
{
    return widget && !qobject_cast<const QLabel*>(widget) && (widget->focusPolicy() & Qt::TabFocus);
}

// A letter that moved the focus to a button would press it.
bool IsField(const QWidget* widget)
{
    return TakesFocus(widget) && !qobject_cast<const QAbstractButton*>(widget);
}

QWidget* FirstControl(QLayoutItem* item);

QWidget* FirstControlOf(QLayout* layout)
{
    for (int i = 0; layout && i < layout->count(); ++i)
        if (QWidget* control = FirstControl(layout->itemAt(i)))
            return control;
    return nullptr;
}

// The first control of a layout item: the widget itself, the first of a
// nested layout, or the first of a plain box that lays out controls side by
// side (an edit with its arrows and unit).
QWidget* FirstControl(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    if (QWidget* widget = item->widget()) {
        if (TakesFocus(widget))
            return widget;
        if (widget->layout() && !qobject_cast<QLabel*>(widget) && !qobject_cast<QGroupBox*>(widget))
            return FirstControlOf(widget->layout());
        return nullptr;
    }
    return FirstControlOf(item->layout());
}

QWidget* FieldOnly(QWidget* control)
{
    return IsField(control) ? control : nullptr;
}

// The field that the caption stands before in its layout: right of it in its
// grid row (or under it), its form row's field, or the next item of a box.
// When that control is a button the caption has no field.
QWidget* FieldInLayout(QLayout* layout, int index)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (int c = column + columns; c < grid->columnCount(); ++c)
            if (QWidget* control = FirstControl(grid->itemAtPosition(row, c)))
                return FieldOnly(control);
        return FieldOnly(FirstControl(grid->itemAtPosition(row + rows, column)));
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getItemPosition(index, &row, &role);
        return role == QFormLayout::LabelRole ? FieldOnly(FirstControl(form->itemAt(row, QFormLayout::FieldRole)))
                                              : nullptr;
    }
    for (int i = index + 1; i < layout->count(); ++i)
        if (QWidget* control = FirstControl(layout->itemAt(i)))
            return FieldOnly(control);
    return nullptr;
}

QWidget* FieldOf(QLabel* caption, QWidget* root)
{
    for (QLayout* layout : root->findChildren<QLayout*>()) {
        const int index = layout->indexOf(caption);
        if (index >= 0)
            return FieldInLayout(layout, index);
    }
    return nullptr;
}

// The position of the character that the text's mnemonic stands on, or -1.
qsizetype MnemonicAt(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return i + 1;
        ++i;
    }
    return -1;
}

QString WithoutMnemonic(const QString& text)
{
    QString plain = text;
    if (const qsizetype at = MnemonicAt(text); at > 0)
        plain.remove(at - 1, 1);
    return plain;
}

// The text with its mnemonic on its first letter or digit that is not taken,
// or without a mnemonic when every one is.
QString WithFreeLetter(const QString& text, const std::set<QChar>& taken)
{
    const QString plain = WithoutMnemonic(text);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (plain[i].isLetterOrNumber() && !taken.count(plain[i].toLower()))
            return QString(plain).insert(i, QLatin1Char('&'));
    }
    return plain;
}

// A control's text with a mnemonic, read and written the control's way.
struct Mnemonic {
    int rank = 0;
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
};

// Whether the widget lies on a page of a page stack that is not shown.
bool OnHiddenPage(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* w = widget; w && w != window; w = w->parentWidget())
        if (auto* stack = qobject_cast<const QStackedWidget*>(w->parentWidget()))
            if (stack->currentWidget() != w)
                return true;
    return false;
}
}

bool HasMnemonic(const QLabel* caption)
{
    // A label set to plain text shows what others wrote (a message, a file's
    // name) as it stands: its "&" is a character like any other, never a
    // caption's letter to move or take away.
    if (caption->textFormat() == Qt::PlainText)
        return false;
    const QString text = caption->text();
    if (caption->textFormat() == Qt::RichText || (caption->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    return MnemonicAt(text) > 0;
}

QChar MnemonicLetter(const QString& text)
{
    const qsizetype at = MnemonicAt(text);
    return at > 0 ? text[at].toLower() : QChar();
}

void GiveControlsOwnLetters(QWidget* window)
{
    std::vector<Mnemonic> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || OnHiddenPage(widget, window))
            continue;
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            for (QAction* action : bar->actions())
                controls.push_back({ 0, [action] { return action->text(); }, nullptr });
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                controls.push_back({ 1, [tabs, i] { return tabs->tabText(i); },
                    [tabs, i](const QString& text) { tabs->setTabText(i, text); } });
        } else if (auto* caption = qobject_cast<QLabel*>(widget)) {
            if (caption->buddy() && HasMnemonic(caption))
                controls.push_back(
                    { 2, [caption] { return caption->text(); }, [caption](const QString& t) { caption->setText(t); } });
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            controls.push_back({ 3, [box] { return box->title(); }, [box](const QString& t) { box->setTitle(t); } });
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            controls.push_back(
                { 4, [button] { return button->text(); }, [button](const QString& t) { button->setText(t); } });
        }
    }
    std::stable_sort(
        controls.begin(), controls.end(), [](const Mnemonic& a, const Mnemonic& b) { return a.rank < b.rank; });
    // Every control whose letter is still free keeps it; then each one that
    // lost its letter to an earlier one gets one of the letters left.
    std::set<QChar> taken;
    std::vector<const Mnemonic*> clashing;
    for (const Mnemonic& control : controls) {
        const QChar letter = MnemonicLetter(control.text());
        if (letter.isNull())
            continue;
        if (taken.insert(letter).second || !control.setText)
            continue;
        clashing.push_back(&control);
    }
    for (const Mnemonic* control : clashing) {
        const QString own = WithFreeLetter(control->text(), taken);
        control->setText(own);
        if (const QChar letter = MnemonicLetter(own); !letter.isNull())
            taken.insert(letter);
    }
}

void GiveCaptionsTheirFields(QWidget* widget)
{
    for (QLabel* caption : widget->findChildren<QLabel*>()) {
        if (caption->buddy() || !HasMnemonic(caption))
            continue;
        if (QWidget* field = FieldOf(caption, widget))
            caption->setBuddy(field);
        else
            caption->setText(WithoutMnemonic(caption->text()));
    }
    GiveControlsOwnLetters(widget->window());
}

namespace
{
// A form shown in a scroll area (the main window's right pane).
bool IsScrolledForm(const QWidget* widget)
{
    const QWidget* viewport = widget->parentWidget();
    auto* area = viewport ? qobject_cast<const QScrollArea*>(viewport->parentWidget()) : nullptr;
    return area && area->widget() == widget;
}

class CaptionBuddies : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() || qobject_cast<QStackedWidget*>(widget->parentWidget()) || IsScrolledForm(widget)) {
            QPointer<QWidget> shown(widget);
            QMetaObject::invokeMethod(
                this,
                [shown] {
                    if (shown)
                        GiveCaptionsTheirFields(shown);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};
}

void InstallCaptionBuddies()
{
    static CaptionBuddies* filter = nullptr;
    if (filter)
        return;
    filter = new CaptionBuddies(qApp);
    qApp->installEventFilter(filter);
}
