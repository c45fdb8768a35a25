#include "barcode/BarcodeStyle.h"

#include <QDir>
#include <QFile>

#include <new>

#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"

CBarcodeStyleList g_BarcodeStyleList;

namespace {

constexpr qint32 kStyleFileVersion = 602;

struct BuiltInStyle {
    const char* name;
    const char* description;
    int kind;
    float xDimension;
    int ratio;
};

const BuiltInStyle kBuiltInStyles[] = {
    {"Standard", "15 mil X Dimension, Nominal 3:1 ratio", 1, 0.015f, 300},
    {"High density", "7.5 mil X Dimension, Nominal 3:1 ratio", 1, 0.0075f, 300},
    {"Low density", "20 mil X Dimension, Nominal 3:1 ratio", 1, 0.02f, 300},
    {"2:1 Low density", "15 mil X Dimension, Nominal 2:1 ratio", 1, 0.015f, 200},
    {"AIAG / Odette", "13.3 mil X Dimension, Nominal 3:1 ratio", 1, 0.013333334f, 300},
    {"ITF-14 62.5%", "0.64mm nominal element width, 2.5:1 ratio", 1, 0.0250984f, 250},
    {"ITF-14 70%", "0.71mm nominal element width, 2.5:1 ratio", 1, 0.0281102f, 250},
    {"ITF-14 80%", "0.81mm nominal element width, 2.5:1 ratio", 1, 0.0321259f, 250},
    {"ITF-14 90%", "0.91mm nominal element width, 2.5:1 ratio", 1, 0.0361417f, 250},
    {"ITF-14 100%", "1.02mm nominal element width, 2.5:1 ratio", 1, 0.0401574f, 250},
    {"ITF-14 110%", "1.12mm nominal element width, 2.5:1 ratio", 1, 0.0441732f, 250},
    {"ITF-14 120%", "1.22mm nominal element width, 2.5:1 ratio", 1, 0.0481889f, 250},
    {"EAN 100%", "Nominal 100%", 3, 0.01299f, 300},
    {"EAN 80%", "Nominal 80%", 3, 0.01039f, 300},
    {"EAN 120%", "Nominal 120%", 3, 0.01559f, 300},
    {"EAN 150%", "Nominal 150%", 3, 0.01949f, 300},
    {"EAN 175%", "Nominal 175%", 3, 0.02274f, 300},
    {"EAN 200%", "Nominal 200%", 3, 0.02598f, 300},
    {"Standard", "13 mil X Dimension (standard for Code128)", 2, 0.013333334f, 300},
    {"High density", "7.5 mil X Dimension", 2, 0.0075f, 300},
    {"Low density", "20 mil X Dimension", 2, 0.02f, 300},
    {"EAN-128 25%", "0.25mm nominal bar width", 2, 0.00635f, 300},
    {"EAN-128 40%", "0.4mm nominal bar width", 2, 0.01016f, 300},
    {"EAN-128 50%", "0.5mm nominal bar width", 2, 0.0127f, 300},
    {"EAN-128 60%", "0.6mm nominal bar width", 2, 0.01524f, 300},
    {"EAN-128 80%", "0.8mm nominal bar width", 2, 0.02032f, 300},
    {"EAN-128 100%", "1mm nominal bar width", 2, 0.0254f, 300},
    {"EAN-128 120%", "1.2mm nominal bar width", 2, 0.03048f, 300},
    {"Standard", "Dimensions are set by symbology specification", 0, 0.03048f, 300},
};

tagBARCODESTYLE* FindExact(const std::vector<std::unique_ptr<tagBARCODESTYLE>>& styles, const QString& name,
                           int kind)
{
    for (const auto& s : styles)
        if (s->kind == kind && s->name == name)
            return s.get();
    return nullptr;
}

} // namespace

CBarcodeStyleList::CBarcodeStyleList() { Reset(); }

void CBarcodeStyleList::Reset()
{
    m_styles.clear();
    m_fileComplete = true;
    for (const BuiltInStyle& b : kBuiltInStyles) {
        auto s = std::make_unique<tagBARCODESTYLE>();
        s->name = QString::fromLatin1(b.name);
        s->description = QString::fromLatin1(b.description);
        s->kind = b.kind;
        s->xDimension = b.xDimension;
        s->ratio = b.ratio;
        m_styles.push_back(std::move(s));
    }
}

void CBarcodeStyleList::RemoveAfter(int count)
{
    if (count >= 0 && size_t(count) < m_styles.size())
        m_styles.resize(size_t(count));
}

tagBARCODESTYLE* CBarcodeStyleList::Add(const tagBARCODESTYLE& style)
{
    if (style.name.isEmpty())
        return nullptr;
    try {
        m_styles.push_back(std::make_unique<tagBARCODESTYLE>(style));
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        return nullptr;
    }
    return m_styles.back().get();
}

tagBARCODESTYLE* CBarcodeStyleList::Find(const QString& name, int kind) const
{
    if (tagBARCODESTYLE* exact = FindExact(m_styles, name, kind))
        return exact;
    for (const auto& s : m_styles)
        if (s->kind == kind)
            return s.get();
    return nullptr;
}

QStringList CBarcodeStyleList::GetNames(int kind) const
{
    QStringList names;
    for (const auto& s : m_styles)
        if (s->kind == kind)
            names << s->name;
    return names;
}

void CBarcodeStyleList::SerializeRecord(CArchive& ar, tagBARCODESTYLE& style)
{
    if (ar.IsStoring()) {
        ar.WriteString(style.name);
        ar.WriteString(style.description);
        ar.WriteInt32(style.kind);
        ar.WriteFloat(style.xDimension);
        ar.WriteInt32(style.ratio);
        ar.WriteFloat(style.adjustment);
        ar.WriteInt32(style.userDefined);
    } else {
        style.name = ar.ReadString();
        style.description = ar.ReadString();
        // Module widths are these sizes at the printer's resolution, in dots.
        style.kind = ar.ReadInt32();
        style.xDimension = ar.ReadFloatIn(0.0f, kMaxStyleInches);
        style.ratio = ar.ReadInt32In(0, kMaxStyleRatio);
        style.adjustment = ar.ReadFloatIn(-kMaxStyleInches, kMaxStyleInches);
        style.userDefined = ar.ReadInt32();
    }
}

void CBarcodeStyleList::LoadUserStyles()
{
    const QString path = CQuorvane::GetDataFilePath(QStringLiteral(".cbs"));
    QByteArray bytes;
    if (ReadRegularFile(path, CCheckedFile::kNoLimit, bytes, nullptr, FileLinks::Own) != FileRead::Read)
        return;

    // A file that stops short is kept as it is: writing back only what was
    // read would lose the operator's remaining styles.
    auto incomplete = [&](const QString& reason) {
        m_fileComplete = false;
        AppMessageBoxText(FormatResString(63168, {QDir::toNativeSeparators(path), reason}), MB_OK | MB_ICONWARNING);
    };
    try {
        CArchive ar(bytes);
        ar.ReadInt32();
        const quint32 count = ar.ReadUInt32();
        for (quint32 i = 0; i < count; ++i) {
            tagBARCODESTYLE style;
            SerializeRecord(ar, style);
            if (style.name.isEmpty()) {
                incomplete(QStringLiteral("a style without a name"));
                return;
            }
            // The operator's record of a name replaces the one already known
            // (a built-in style the operator edited), so that the edit is what
            // elements find and the file keeps one record per name.
            if (tagBARCODESTYLE* known = FindExact(m_styles, style.name, style.kind)) {
                *known = style;
                continue;
            }
            if (!Add(style)) {
                incomplete(QStringLiteral("out of memory"));
                return;
            }
        }
    } catch (const CArchiveException& e) {
        incomplete(QString::fromUtf8(e.what()));
    }
}

void CBarcodeStyleList::SaveUserStyles()
{
    std::vector<const tagBARCODESTYLE*> user;
    for (const auto& s : m_styles)
        if (s->userDefined)
            user.push_back(s.get());
    if (user.empty() || !m_fileComplete)
        return;

    CArchive ar;
    ar.WriteInt32(kStyleFileVersion);
    ar.WriteUInt32(quint32(user.size()));
    for (const tagBARCODESTYLE* s : user) {
        tagBARCODESTYLE copy = *s;
        SerializeRecord(ar, copy);
    }
    const QString path = CQuorvane::GetDataFilePath(QStringLiteral(".cbs"));
    // A file that already holds these styles is left alone, so that a data
    // folder the operator cannot write to does not fail at every exit.
    QByteArray old;
    if (ReadRegularFile(path, ar.Buffer().size(), old, nullptr, FileLinks::Own) == FileRead::Read
        && old == ar.Buffer())
        return;
    QString error;
    if (!WriteFileAtomically(path, ar.Buffer(), &error))
        AppMessageBoxText(FormatResString(63169, {QDir::toNativeSeparators(path), error}), MB_OK | MB_ICONERROR);
}

void CBarcodeStyleList::SerializeStyle(CArchive& ar, tagBARCODESTYLE* style)
{
    if (ar.IsStoring()) {
        tagBARCODESTYLE none;
        SerializeRecord(ar, style ? *style : none);
        return;
    }
    tagBARCODESTYLE read;
    SerializeRecord(ar, read);
    if (FindExact(m_styles, read.name, read.kind))
        return;
    Add(read);
}
