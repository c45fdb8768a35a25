#include "database/DatabaseLink.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CDatabaseLink, CObject)

CDatabaseLink g_DatabaseLink;

void CDatabaseLink::Serialize(CArchive&) {}

QString CDatabaseLink::GetFieldText(const QString&) const { return QString(); }

void CDatabaseLink::Close()
{
    m_mode = -1;
    m_fileName.clear();
    m_fields.clear();
}
