#include "model/TextBase.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CTextBase, CObject)

void CTextBase::Serialize(CArchive&) {}
