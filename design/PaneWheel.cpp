/*
 * Gives the combo boxes and spin boxes of a form one shared event filter that turns away the wheel
 * while a field lacks the focus.
 */
#include "design/PaneWheel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace
{
const char* const kGuardName = "wheelGuard";

class CWheelGuard : public QObject
{
public:
    explicit CWheelGuard(QObject* parent)
        : QObject(parent)
    {
        setObjectName(QLatin1String(kGuardName));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* field = qobject_cast<const QWidget*>(watched);
        if (!field || field->hasFocus())
            return false;
        // Left to the widgets around the field, up to the scroll area.
        event->ignore();
        // True keeps the event from the field, while its ignored state lets Qt offer it to the
        // parent widget.
        return true;
    }
};
}

void GuardPaneWheel(QWidget* form)
{
    // A repeated call finds the guard by its name, so a form never gets a second one from here.
    QObject* guard = form->findChild<QObject*>(QLatin1String(kGuardName), Qt::FindDirectChildrenOnly);
    if (!guard)
        guard = new CWheelGuard(form);
    const auto watch = [guard](QWidget* field) {
        // StrongFocus leaves out focus by wheel.
        field->setFocusPolicy(Qt::StrongFocus);
        field->installEventFilter(guard);
    };
    for (QComboBox* combo : form->findChildren<QComboBox*>())
        watch(combo);
    for (QAbstractSpinBox* spin : form->findChildren<QAbstractSpinBox*>())
        watch(spin);
}
