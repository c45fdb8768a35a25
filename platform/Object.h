#pragma once

#include <QString>

class CArchive;
class CObject;

// Run-time class record: the class name is part of the label file format, so
// objects stored in lists are created again from it when a file is read.
struct CRuntimeClass {
    const char* m_className;
    int m_schema;
    CObject* (*m_create)();
    const CRuntimeClass* m_base;

    CObject* CreateObject() const { return m_create ? m_create() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    static const CRuntimeClass* Class();
};

// Registry of serialisable classes, by exact class name.
void RegisterClass(const CRuntimeClass* cls);
const CRuntimeClass* FindRegisteredClass(const QString& name);
int RegisteredClassCount();

// Declares the run-time class of a serialisable class; QV_IMPLEMENT_SERIAL in
// the .cpp defines it with schema 1 and a creation function for the default
// object. QV_IMPLEMENT_DYNAMIC gives a run-time class without a creator.
#define QV_DECLARE_SERIAL(cls)                                       \
public:                                                              \
    static const CRuntimeClass* Class();                             \
    const CRuntimeClass* GetRuntimeClass() const override { return Class(); } \
    static CObject* CreateObject();

#define QV_IMPLEMENT_SERIAL(cls, base)                               \
    CObject* cls::CreateObject() { return new cls; }                 \
    const CRuntimeClass* cls::Class()                                \
    {                                                                \
        static const CRuntimeClass rc{#cls, 1, &cls::CreateObject, base::Class()}; \
        return &rc;                                                  \
    }

template <class T>
T* DynamicDowncast(CObject* obj)
{
    return obj && obj->IsKindOf(T::Class()) ? static_cast<T*>(obj) : nullptr;
}
template <class T>
const T* DynamicDowncast(const CObject* obj)
{
    return obj && obj->IsKindOf(T::Class()) ? static_cast<const T*>(obj) : nullptr;
}
