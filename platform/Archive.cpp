#include "platform/Archive.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

#include "platform/Ansi.h"

namespace {
constexpr quint16 kNullTag = 0x0000;
constexpr quint16 kNewClassTag = 0xFFFF;
constexpr quint16 kClassTag = 0x8000;
constexpr quint16 kBigObjectTag = 0x7FFF;
constexpr quint32 kBigClassTag = 0x80000000;
constexpr int kMaxClassNameLength = 64;
}

CArchiveException::CArchiveException(Cause cause, const QString& what)
    : std::runtime_error(what.toStdString()), m_cause(cause)
{
}

void CArchive::Fail(CArchiveException::Cause cause, const QString& what) { throw CArchiveException(cause, what); }

CArchive::CArchive() : m_loading(false) {}

CArchive::CArchive(const QByteArray& data) : m_loading(true), m_data(data) { m_loaded.push_back({}); }

void CArchive::Need(qsizetype size)
{
    if (size < 0 || size > BytesLeft())
        Fail(CArchiveException::EndOfFile, QStringLiteral("unexpected end of file"));
}

void CArchive::WriteByte(quint8 v) { m_data.append(char(v)); }

void CArchive::WriteUInt16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    m_data.append(b, 2);
}

void CArchive::WriteUInt32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_data.append(b, 4);
}

void CArchive::WriteFloat(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    WriteUInt32(bits);
}

void CArchive::WriteDouble(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    m_data.append(b, 8);
}

void CArchive::WriteRaw(const QByteArray& bytes) { m_data.append(bytes); }

void CArchive::WriteString(const QString& text)
{
    const QByteArray bytes = ToAnsi(text);
    const quint32 n = quint32(bytes.size());
    if (n < 0xFF) {
        WriteByte(quint8(n));
    } else {
        WriteByte(0xFF);
        if (n < 0xFFFE) {
            WriteUInt16(quint16(n));
        } else {
            WriteUInt16(0xFFFF);
            WriteUInt32(n);
        }
    }
    WriteRaw(bytes);
}

void CArchive::WriteCount(quint32 count)
{
    if (count < 0xFFFF) {
        WriteUInt16(quint16(count));
    } else {
        WriteUInt16(0xFFFF);
        WriteUInt32(count);
    }
}

void CArchive::WriteObject(const CObject* obj)
{
    if (!obj) {
        WriteUInt16(kNullTag);
        return;
    }
    if (auto it = m_storedObjects.constFind(obj); it != m_storedObjects.constEnd()) {
        if (*it < kBigObjectTag) {
            WriteUInt16(quint16(*it));
        } else {
            WriteUInt16(kBigObjectTag);
            WriteUInt32(*it);
        }
        return;
    }
    const CRuntimeClass* cls = obj->GetRuntimeClass();
    if (auto it = m_storedClasses.constFind(cls); it != m_storedClasses.constEnd()) {
        if (*it < kBigObjectTag) {
            WriteUInt16(quint16(kClassTag | *it));
        } else {
            WriteUInt16(kBigObjectTag);
            WriteUInt32(kBigClassTag | *it);
        }
    } else {
        const QByteArray name(cls->m_className);
        WriteUInt16(kNewClassTag);
        WriteUInt16(quint16(cls->m_schema));
        WriteUInt16(quint16(name.size()));
        WriteRaw(name);
        m_storedClasses.insert(cls, m_nextIndex++);
    }
    m_storedObjects.insert(obj, m_nextIndex++);
    const_cast<CObject*>(obj)->Serialize(*this);
}

quint8 CArchive::ReadByte()
{
    Need(1);
    return quint8(m_data.at(m_pos++));
}

quint16 CArchive::ReadUInt16()
{
    Need(2);
    const quint16 v = qFromLittleEndian<quint16>(m_data.constData() + m_pos);
    m_pos += 2;
    return v;
}

quint32 CArchive::ReadUInt32()
{
    Need(4);
    const quint32 v = qFromLittleEndian<quint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return v;
}

float CArchive::ReadFloat()
{
    const quint32 bits = ReadUInt32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double CArchive::ReadDouble()
{
    Need(8);
    const quint64 bits = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
    m_pos += 8;
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

QByteArray CArchive::ReadRaw(qsizetype size)
{
    Need(size);
    QByteArray out = m_data.mid(m_pos, size);
    m_pos += size;
    return out;
}

qint32 CArchive::ReadInt32In(qint32 low, qint32 high)
{
    const qint32 v = ReadInt32();
    if (v < low || v > high)
        Fail(CArchiveException::BadValue, QStringLiteral("value %1 outside %2 to %3").arg(v).arg(low).arg(high));
    return v;
}

float CArchive::ReadFloatIn(float low, float high)
{
    const float v = ReadFloat();
    if (!std::isfinite(v) || v < low || v > high)
        Fail(CArchiveException::BadValue, QStringLiteral("value %1 outside %2 to %3").arg(v).arg(low).arg(high));
    return v;
}

double CArchive::ReadDoubleIn(double low, double high)
{
    const double v = ReadDouble();
    if (!std::isfinite(v) || v < low || v > high)
        Fail(CArchiveException::BadValue, QStringLiteral("value %1 outside %2 to %3").arg(v).arg(low).arg(high));
    return v;
}

quint32 CArchive::ReadStringLength(bool allowWide, bool* wide)
{
    const quint8 b = ReadByte();
    if (b < 0xFF)
        return b;
    const quint16 w = ReadUInt16();
    if (w == 0xFFFE) {
        if (!allowWide)
            Fail(CArchiveException::BadValue, QStringLiteral("bad text length"));
        *wide = true;
        return ReadStringLength(false, wide);
    }
    if (w < 0xFFFF)
        return w;
    return ReadUInt32();
}

QString CArchive::ReadString()
{
    bool wide = false;
    const quint32 n = ReadStringLength(true, &wide);
    if (wide) {
        if (n > quint64(BytesLeft()) / 2)
            Fail(CArchiveException::EndOfFile, QStringLiteral("text longer than the file"));
        const QByteArray raw = ReadRaw(qsizetype(n) * 2);
        QString text(qsizetype(n), Qt::Uninitialized);
        for (quint32 i = 0; i < n; ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
        // Wide texts come back through the code page, as every text inside a label does.
        return FromAnsi(ToAnsi(text));
    }
    if (n > quint64(BytesLeft()))
        Fail(CArchiveException::EndOfFile, QStringLiteral("text longer than the file"));
    const QByteArray raw = ReadRaw(qsizetype(n));
    return FromAnsi(raw);
}

quint32 CArchive::ReadCount(int minItemBytes)
{
    quint32 n = ReadUInt16();
    if (n == 0xFFFF)
        n = ReadUInt32();
    if (minItemBytes > 0 && quint64(n) * quint64(minItemBytes) > quint64(BytesLeft()))
        Fail(CArchiveException::EndOfFile, QStringLiteral("count beyond the end of the file"));
    return n;
}

void CArchive::Bool(bool& v)
{
    if (IsStoring())
        WriteInt32(v ? 1 : 0);
    else
        v = ReadInt32() != 0;
}

CArchive::ObjectRef CArchive::ReadObjectRef(const CRuntimeClass* required)
{
    const quint16 tag = ReadUInt16();
    quint32 classIndex = 0;
    const CRuntimeClass* cls = nullptr;
    bool isClass = false;
    quint32 objectIndex = 0;

    if (tag == kBigObjectTag) {
        const quint32 big = ReadUInt32();
        if (big & kBigClassTag) {
            isClass = true;
            classIndex = big & ~kBigClassTag;
        } else {
            objectIndex = big;
        }
    } else if (tag == kNewClassTag) {
        const quint16 schema = ReadUInt16();
        const quint16 length = ReadUInt16();
        if (length == 0 || length >= kMaxClassNameLength)
            Fail(CArchiveException::BadClass, QStringLiteral("bad class name length"));
        const QString name = QString::fromLatin1(ReadRaw(length));
        cls = FindRegisteredClass(name);
        if (!cls)
            Fail(CArchiveException::BadClass, QStringLiteral("unknown class %1").arg(name));
        if (schema != 1 || cls->m_schema != 1)
            Fail(CArchiveException::BadSchema, QStringLiteral("schema %1 of class %2").arg(schema).arg(name));
        m_loaded.push_back({cls, nullptr});
    } else if (tag & kClassTag) {
        isClass = true;
        classIndex = tag & ~kClassTag;
    } else {
        objectIndex = tag;
    }

    if (!cls && !isClass) {
        if (objectIndex == 0)
            return {};
        if (objectIndex >= m_loaded.size() || !m_loaded[objectIndex].object)
            Fail(CArchiveException::BadIndex, QStringLiteral("reference to object %1 not read").arg(objectIndex));
        CObject* obj = m_loaded[objectIndex].object;
        if (required && !obj->IsKindOf(required))
            Fail(CArchiveException::BadClass, QStringLiteral("object of the wrong class"));
        return {obj, false};
    }
    if (isClass) {
        if (classIndex == 0 || classIndex >= m_loaded.size() || !m_loaded[classIndex].cls || m_loaded[classIndex].object)
            Fail(CArchiveException::BadIndex, QStringLiteral("reference to class %1 not read").arg(classIndex));
        cls = m_loaded[classIndex].cls;
    }
    if (required && !cls->IsDerivedFrom(required))
        Fail(CArchiveException::BadClass, QStringLiteral("class %1 not expected here").arg(cls->m_className));

    std::unique_ptr<CObject> obj(cls->CreateObject());
    if (!obj)
        Fail(CArchiveException::BadClass, QStringLiteral("class %1 cannot be created").arg(cls->m_className));
    // The object takes its number before its fields are read, as it did when written.
    m_loaded.push_back({cls, obj.get()});
    const size_t slot = m_loaded.size() - 1;
    try {
        obj->Serialize(*this);
    } catch (...) {
        m_loaded[slot].object = nullptr;
        throw;
    }
    return {obj.release(), true};
}

std::unique_ptr<CObject> CArchive::ReadObject(const CRuntimeClass* required)
{
    const ObjectRef ref = ReadObjectRef(required);
    if (ref.object && !ref.isNew)
        Fail(CArchiveException::BadIndex, QStringLiteral("one object stored twice"));
    return std::unique_ptr<CObject>(ref.object);
}
