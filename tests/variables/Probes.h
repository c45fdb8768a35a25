/*
 * Supplies an element and a variable with freely chosen sources for testing how values travel
 * through the data graph. Both log each SetInputValue call in one shared list before deciding
 * whether to take the value, so the log also shows deliveries that were refused. The two Add
 * helpers put a new probe into the global lists and return it for inspection.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "model/Element.h"
#include "model/ElementList.h"
#include "variables/DataTree.h"
#include "variables/Variable.h"
#include "variables/VariableList.h"

// One value delivered through the graph, in the order of delivery.
struct Delivery {
    QString to;
    QString value;
    int kind;
    QString name;
};
inline std::vector<Delivery>& Deliveries()
{
    // One object for the whole program, even when several test files include this header. Nothing
    // here empties it, so a test that counts deliveries must clear it first.
    static std::vector<Delivery> log;
    return log;
}
inline QStringList DeliveredTo()
{
    QStringList out;
    for (const Delivery& d : Deliveries())
        out << d.to;
    return out;
}

// A text-like element that takes a value when it comes from its own source.
class ProbeElement : public CElement {
public:
    ProbeElement(const QString& name, int sourceKind, const QString& sourceName)
    {
        m_name = name;
        m_sourceKind = sourceKind;
        m_sourceName = sourceName;
    }
    int GetKind() const override { return kKindText; }
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int) override
    {
        Deliveries().push_back({m_name, value, sourceKind, sourceName});
        // Kind -1 is taken whatever the name. Otherwise both kind and name must fit, the name
        // without regard to case.
        if (sourceKind == -1 || (sourceKind == m_sourceKind && sourceName.compare(m_sourceName, Qt::CaseInsensitive) == 0))
            m_value = value;
    }
    QString GetValue() const override { return m_value; }
    void Refresh() override { ++m_refreshed; }

    QString m_value;
    int m_refreshed = 0;
};

// A variable of any type code with a list of inputs; its value joins the
// values of its inputs with "+".
class ProbeVariable : public CVariable {
public:
    // Members are initialised in the order of declaration, so m_inputs must stay declared before
    // m_values, which takes its size from it.
    ProbeVariable(int type, const QString& name, std::vector<std::pair<int, QString>> inputs)
        : m_type(type), m_inputs(std::move(inputs)), m_values(m_inputs.size())
    {
        m_name = name;
    }
    int GetType() const override { return m_type; }
    int GetInputSources(std::vector<int>& kinds, QStringList& names) const override
    {
        kinds.clear();
        names.clear();
        for (const auto& [k, n] : m_inputs) {
            kinds.push_back(k);
            names << n;
        }
        return int(kinds.size());
    }
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int) override
    {
        Deliveries().push_back({m_name, value, sourceKind, sourceName});
        // The loop goes on after a match, so two inputs with the same source both get the value.
        for (size_t i = 0; i < m_inputs.size(); ++i)
            if (m_inputs[i].first == sourceKind && m_inputs[i].second.compare(sourceName, Qt::CaseInsensitive) == 0)
                m_values[i] = value;
    }
    // An input without a value still keeps its place: "x" and nothing give "x+".
    QString GetValue() override { return m_values.join(QLatin1Char('+')); }
    bool PrepareLabel() override
    {
        ++m_prepared;
        return m_prepareAnswer;
    }

    int m_type;
    std::vector<std::pair<int, QString>> m_inputs;
    QStringList m_values;
    int m_prepared = 0;
    // Set to false to make PrepareLabel refuse; the call is counted all the same.
    bool m_prepareAnswer = true;
};

inline ProbeElement* AddProbeElement(const QString& name, int sourceKind = kSourceKeyboard, const QString& sourceName = QString())
{
    auto* e = new ProbeElement(name, sourceKind, sourceName);
    g_ElementList.AddElement(e);
    return e;
}

inline ProbeVariable* AddProbeVariable(int type, const QString& name, std::vector<std::pair<int, QString>> inputs = {})
{
    auto* v = new ProbeVariable(type, name, std::move(inputs));
    g_VariableList.AddVariable(v);
    return v;
}
