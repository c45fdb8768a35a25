#include "model/LogFont.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CLogFont, CObject)

void CLogFont::Serialize(CArchive&) {}
