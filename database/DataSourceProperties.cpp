#include "database/DataSourceProperties.h"

namespace
{
DataSourceProperties& PropertiesHook()
{
    static DataSourceProperties dialog;
    return dialog;
}
}

void SetDataSourceProperties(DataSourceProperties dialog)
{
    PropertiesHook() = std::move(dialog);
}

bool ShowDataSourceProperties(QWidget* parent, CDatabaseLink& link)
{
    return PropertiesHook() && PropertiesHook()(parent, link);
}
