// The data side of an element: its value from its own source, the data rules
// and the checks before each label.
#include "model/Element.h"

QString CElement::GetSourceValue(int) const { return QString(); }

void CElement::FilterData(QString&) const {}

void CElement::ApplyTextTransform(QString&) const {}

QString CElement::GetBareValue() const { return GetValue(); }

bool CElement::PrepareLabel() { return true; }

int CElement::GetEntryOrder() const { return m_sourceKind == kSourceFixed ? 0 : m_entryOrder; }

bool CElement::AcceptsInputNow() const { return true; }
