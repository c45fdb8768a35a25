#pragma once

class CView;

// The window of the design canvas, or none before it exists and in headless runs.
extern CView* g_DesignWnd;

// Screen pixels per millimetre, taken at the canvas's first update.
extern double g_PixelsPerMmX;
extern double g_PixelsPerMmY;
