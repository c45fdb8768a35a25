#include "variables/Internal.h"

#include "variables/DataTree.h"

QV_IMPLEMENT_SERIAL(CInternal, CVariable)

int g_BatchQuantity = 1;

// Whatever the source, the delivered text is the value: the program is the only
// one that feeds an internal variable.
void CInternal::SetInputValue(const QString& value, int, const QString&, int) { m_value = value; }

void CInternal::BeginPrint()
{
    m_value = QString::number(g_BatchQuantity);
    g_DataTree.PropagateVariable(this);
}

void CInternal::AdvanceLabel()
{
    if (!m_value.isEmpty())
        g_DataTree.PropagateVariable(this);
}
