#pragma once

#include <QImage>

#include <functional>

#include "platform/Geometry.h"

class CBitmap;
class CDC;

// Pictures that elements draw of themselves for the printer: black on white,
// one bit per dot.
namespace GraphicPicture
{
// The image as one bit per pixel with index 0 black and 1 white; anything
// lighter than mid-grey counts as white. A two-colour mono image is kept.
QImage ToMono(const QImage& image);
// A white picture of width x height dots on which draw paints in label units,
// r (tenths of a millimetre) mapped onto the picture at one scale for both
// axes; false when no picture can be made.
bool Draw(CBitmap& picture, const CRect& r, int width, int height, const std::function<void(CDC&)>& draw);
} // namespace GraphicPicture
