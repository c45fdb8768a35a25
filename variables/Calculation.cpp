#include "variables/Calculation.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CCalculation, CVariable)

void CCalculation::Serialize(CArchive& ar)
{
    CVariable::Serialize(ar);
}
