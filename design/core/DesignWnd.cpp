/*
 * Defines the shared canvas pointer and screen scale, initially null and zero.
 */
#include "design/core/DesignWnd.h"

CView* g_DesignWnd = nullptr;
double g_PixelsPerMmX = 0;
double g_PixelsPerMmY = 0;
