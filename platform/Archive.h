#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/Object.h"

// The farthest any coordinate or length of a label reaches, in tenths of a
// millimetre (100 m either way). A value beyond it can only come from a damaged
// file; holding read values to it keeps the sums and products made of them
// within the range of an int.
inline constexpr qint32 kMaxLabelExtent = 1000000;

// The largest label file (and label picture) that is read: no real label comes
// near it, and a file beyond it is refused before it is read into memory.
inline constexpr qint64 kMaxLabelFileSize = qint64(256) * 1024 * 1024;

// A coordinate that the program computes from others (a text's extent, a
// laid-out line) held to what the reader takes, so that a label that was
// read is written as it can be read again.
inline qint32 HoldToLabelExtent(qint64 v)
{
    return qint32(std::clamp<qint64>(v, -kMaxLabelExtent, kMaxLabelExtent));
}

// The one error type that ends the reading of a file that does not fit.
class CArchiveException : public std::runtime_error {
public:
    enum Cause { EndOfFile, BadClass, BadSchema, BadIndex, BadValue };
    CArchiveException(Cause cause, const QString& what);
    Cause m_cause;
};

// Little-endian reader and writer of the label file's byte encoding: integers,
// reals, length-prefixed code-page texts, counts and class-tagged objects with
// one numbering of classes and objects per archive. A loading archive reads from
// a byte array held whole in memory, so that every count and length can be
// checked against the bytes that are really left.
class CArchive {
public:
    // An archive that stores into its own buffer.
    CArchive();
    // An archive that loads from the given bytes.
    explicit CArchive(const QByteArray& data);

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    const QByteArray& Buffer() const { return m_data; }
    qsizetype Position() const { return m_pos; }
    qsizetype BytesLeft() const { return m_data.size() - m_pos; }

    void WriteByte(quint8 v);
    void WriteUInt16(quint16 v);
    void WriteInt16(qint16 v) { WriteUInt16(quint16(v)); }
    void WriteUInt32(quint32 v);
    void WriteInt32(qint32 v) { WriteUInt32(quint32(v)); }
    void WriteFloat(float v);
    void WriteDouble(double v);
    void WriteRaw(const QByteArray& bytes);
    void WriteString(const QString& text);
    void WriteCount(quint32 count);
    // Writes the object with its class (or a reference to it) and its fields;
    // NULL is written as no object.
    void WriteObject(const CObject* obj);

    quint8 ReadByte();
    quint16 ReadUInt16();
    qint16 ReadInt16() { return qint16(ReadUInt16()); }
    quint32 ReadUInt32();
    qint32 ReadInt32() { return qint32(ReadUInt32()); }
    float ReadFloat();
    double ReadDouble();
    QByteArray ReadRaw(qsizetype size);
    // A value that later arithmetic relies on: outside [low, high] (or, for a
    // real, not a finite number) it is an archive error.
    qint32 ReadInt32In(qint32 low, qint32 high);
    float ReadFloatIn(float low, float high);
    double ReadDoubleIn(double low, double high);
    // A coordinate or length of the label: within kMaxLabelExtent either way.
    qint32 ReadLength() { return ReadInt32In(-kMaxLabelExtent, kMaxLabelExtent); }
    QString ReadString();
    // A count of list entries, each of which takes at least minItemBytes bytes:
    // a count that the bytes left cannot hold is an archive error.
    quint32 ReadCount(int minItemBytes = 1);

    // One object entry. isNew is false for a reference to an object read before
    // (the archive does not hand over ownership of those).
    struct ObjectRef {
        CObject* object = nullptr;
        bool isNew = false;
    };
    ObjectRef ReadObjectRef(const CRuntimeClass* required = nullptr);
    // An object that the caller will own: a back-reference is refused, because
    // one object cannot be owned twice.
    std::unique_ptr<CObject> ReadObject(const CRuntimeClass* required = nullptr);

    template <class T>
    std::unique_ptr<T> ReadObjectOf()
    {
        std::unique_ptr<CObject> obj = ReadObject(T::Class());
        return std::unique_ptr<T>(static_cast<T*>(obj.release()));
    }

    // List serialisation: the count, then every entry as an object.
    template <class T>
    void WriteList(const std::vector<std::unique_ptr<T>>& list)
    {
        WriteCount(quint32(list.size()));
        for (const auto& item : list)
            WriteObject(item.get());
    }
    // Reads a whole list, leaving out empty entries; on any error nothing read
    // survives.
    template <class T>
    std::vector<std::unique_ptr<T>> ReadList()
    {
        const quint32 count = ReadCount(2);
        std::vector<std::unique_ptr<T>> out;
        out.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            // An empty entry holds nothing to keep.
            if (std::unique_ptr<T> item = ReadObjectOf<T>())
                out.push_back(std::move(item));
        }
        return out;
    }

    // Read or write one value by the archive's direction.
    void Int(qint32& v) { IsStoring() ? WriteInt32(v) : void(v = ReadInt32()); }
    void Bool(bool& v);
    void Byte(char& v) { IsStoring() ? WriteByte(quint8(v)) : void(v = char(ReadByte())); }
    void Double(double& v) { IsStoring() ? WriteDouble(v) : void(v = ReadDouble()); }
    void Str(QString& v) { IsStoring() ? WriteString(v) : void(v = ReadString()); }

    [[noreturn]] static void Fail(CArchiveException::Cause cause, const QString& what);

private:
    void Need(qsizetype size);
    quint32 ReadStringLength(bool allowWide, bool* wide);

    bool m_loading;
    QByteArray m_data;
    qsizetype m_pos = 0;

    // Storing: numbers given to classes and objects, one sequence from 1.
    QHash<const CRuntimeClass*, quint32> m_storedClasses;
    QHash<const CObject*, quint32> m_storedObjects;
    quint32 m_nextIndex = 1;

    // Loading: what each number stands for (index 0 is no object).
    struct LoadEntry {
        const CRuntimeClass* cls = nullptr;
        CObject* object = nullptr;
    };
    std::vector<LoadEntry> m_loaded;
};
