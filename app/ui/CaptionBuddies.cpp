#include "app/ui/CaptionBuddies.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTextDocument>

namespace
{
bool TakesFocus(const QWidget* widget)
{
    return widget && !qobject_cast<const QLabel*>(widget) && (widget->focusPolicy() & Qt::TabFocus);
}

// The first control of a layout item: the widget itself, or the first of a
// nested layout.
QWidget* FirstControl(QLayoutItem* item)
{
    if (!item)
        return nullptr;
    if (TakesFocus(item->widget()))
        return item->widget();
    if (QLayout* nested = item->layout())
        for (int i = 0; i < nested->count(); ++i)
            if (QWidget* control = FirstControl(nested->itemAt(i)))
                return control;
    return nullptr;
}

// The control that the caption stands before in its layout: right of it in
// its grid row (or under it), its form row's field, or the next item of a box.
QWidget* FieldInLayout(QLayout* layout, int index)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (int c = column + columns; c < grid->columnCount(); ++c)
            if (QWidget* control = FirstControl(grid->itemAtPosition(row, c)))
                return control;
        return FirstControl(grid->itemAtPosition(row + rows, column));
    }
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getItemPosition(index, &row, &role);
        return role == QFormLayout::LabelRole ? FirstControl(form->itemAt(row, QFormLayout::FieldRole)) : nullptr;
    }
    for (int i = index + 1; i < layout->count(); ++i)
        if (QWidget* control = FirstControl(layout->itemAt(i)))
            return control;
    return nullptr;
}

QWidget* FieldOf(QLabel* caption, QWidget* window)
{
    for (QLayout* layout : window->findChildren<QLayout*>()) {
        const int index = layout->indexOf(caption);
        if (index >= 0)
            if (QWidget* field = FieldInLayout(layout, index))
                return field;
    }
    // A caption placed by hand: the next control of the tab order.
    for (QWidget* next = caption->nextInFocusChain(); next && next != caption; next = next->nextInFocusChain())
        if (window->isAncestorOf(next) && TakesFocus(next))
            return next;
    return nullptr;
}
}

bool HasMnemonic(const QLabel* caption)
{
    const QString text = caption->text();
    if (caption->textFormat() == Qt::RichText || (caption->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return false;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return true;
        ++i;
    }
    return false;
}

void GiveCaptionsTheirFields(QWidget* window)
{
    for (QLabel* caption : window->findChildren<QLabel*>())
        if (!caption->buddy() && HasMnemonic(caption))
            if (QWidget* field = FieldOf(caption, window))
                caption->setBuddy(field);
}

namespace
{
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
        if (widget->isWindow() || qobject_cast<QStackedWidget*>(widget->parentWidget())) {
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
