#pragma once

#include <functional>

class CDatabaseLink;
class QWidget;

// The data-source properties dialog on a link, over parent: true when it
// ended with OK. The data-source dialogs install it; until then it answers
// Cancel and changes nothing.
using DataSourceProperties = std::function<bool(QWidget* parent, CDatabaseLink& link)>;
void SetDataSourceProperties(DataSourceProperties dialog);
bool ShowDataSourceProperties(QWidget* parent, CDatabaseLink& link);
