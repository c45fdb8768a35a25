#include "variables/Variable.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CVariable, CObject)

void CVariable::Serialize(CArchive&) {}

void CVariable::SetInputValue(const QString&, int, const QString&, int) {}
