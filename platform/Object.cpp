/*
 * Tests class kinship by walking base records, and keeps the name table through which classes are
 * found again.
 */
#include "platform/Object.h"

#include <QHash>

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // Starts at this, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_base)
        if (c == base)
            return true;
    return false;
}

const CRuntimeClass* CObject::Class()
{
    static const CRuntimeClass rc{"CObject", 0xFFFF, nullptr, nullptr};
    return &rc;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return Class(); }

void CObject::Serialize(CArchive&) {}

namespace {
QHash<QString, const CRuntimeClass*>& Registry()
{
    // Built on first use, so registrations during static initialisation find it ready.
    static QHash<QString, const CRuntimeClass*> registry;
    return registry;
}
}

// A later record of the same name replaces the earlier.
void RegisterClass(const CRuntimeClass* cls) { Registry().insert(QString::fromLatin1(cls->m_className), cls); }

const CRuntimeClass* FindRegisteredClass(const QString& name) { return Registry().value(name, nullptr); }

int RegisteredClassCount() { return int(Registry().size()); }
