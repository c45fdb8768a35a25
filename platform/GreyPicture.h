#pragma once

#include <QImage>

// A picture's pixels as grey levels (Format_Grayscale8), each the integer
// weighting of red, green and blue that qGray gives, whatever the image's
// format: the same pixels give the same grey, and so print the same dots,
// from a PNG of 256 colours, a true-colour PNG, a GIF, a BMP or a Targa
// picture. Qt's own conversion to grey weighs the colours of a palette and of
// 32-bit colour in linear light and those of 24-bit colour not. A null image
// when memory runs out.
QImage GreyPicture(const QImage& image);
