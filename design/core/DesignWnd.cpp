#include "design/core/DesignWnd.h"

CView* g_DesignWnd = nullptr;
