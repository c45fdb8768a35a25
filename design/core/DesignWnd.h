#pragma once

class CView;

// The window of the design canvas, or none before it exists and in headless runs.
extern CView* g_DesignWnd;
