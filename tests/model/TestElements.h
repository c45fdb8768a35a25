#pragma once

#include <new>
#include <string>
#include <vector>

#include "model/Element.h"
#include "model/Region.h"

// A plain rectangle element: its geometry is one rectangle, so the base
// class's tracking, selection and list behaviour can be seen on its own.
class RectElement : public CElement {
public:
    explicit RectElement(CRect r = CRect(), int kind = kKindBox) : m_rect(r), m_kind(kind) { m_bounds = r; }
    CElement* Clone() const override { return new RectElement(*this); }
    int GetKind() const override { return m_kind; }
    QString GetKindName() const override { return QStringLiteral("Box"); }
    void RecalcBounds(CView*) override { m_bounds = m_rect; }
    void ApplyTrackRect(CView*) override { m_rect = m_track; }
    // A quarter turn about the top-left corner.
    void Rotate(CView*) override
    {
        m_rect = CRect(m_rect.left - m_rect.Height(), m_rect.top, m_rect.left, m_rect.top + m_rect.Width());
        m_rotation = (m_rotation + 90) % 360;
        RecalcRects(nullptr);
    }
    bool Print(int pass, int) override
    {
        if (log)
            log->push_back(m_name.toStdString() + ":" + std::to_string(pass));
        return !failPrint;
    }

    CRect m_rect;
    int m_kind;
    std::vector<std::string>* log = nullptr;
    bool failPrint = false;
};

// A rectangle whose copy runs out of memory.
class UncopyableElement : public RectElement
{
public:
    using RectElement::RectElement;
    CElement* Clone() const override { throw std::bad_alloc(); }
};

// A region whose output is recorded.
class LoggedRegion : public CRegion {
public:
    explicit LoggedRegion(int layer, std::vector<std::string>* l) : log(l) { m_layer = layer; }
    bool Print(int pass, int) override
    {
        log->push_back(m_name.toStdString() + ":" + std::to_string(pass));
        return true;
    }
    std::vector<std::string>* log;
};
