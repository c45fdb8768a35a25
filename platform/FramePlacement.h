#pragma once

#include <QRect>
#include <QString>

#include <optional>

// A main window's placement in the profile: its show command (1 normal,
// 2 minimised, 3 maximised) and its normal rectangle, relative to the work
// area of the primary screen.
struct FramePlacement {
    int status = 1;
    // The top left corner is kept on the screen by at least an icon's size;
    // the width and height are as stored.
    QRect geometry;
};

// The placement stored under the section's "Status", "Top", "Left", "Bottom"
// and "Right"; nothing when one of them is missing.
std::optional<FramePlacement> ReadFramePlacement(const QString& section, int iconSize);
// Stores the show command and the normal rectangle under those keys.
void WriteFramePlacement(const QString& section, int status, const QRect& normal);
