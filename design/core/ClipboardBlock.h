#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class CElement;

// The canvas's private clipboard format: the element list exactly as the
// label file writes one at version 602 (count, class tags, records).
inline constexpr char kClipboardMimeType[] = "application/x-brennicor-ovk";
inline constexpr unsigned kClipboardFileVersion = 602;

// The elements, in this order, as one block of the private format. The
// label's own file version is left as it was.
QByteArray WriteElementBlock(const std::vector<const CElement*>& elements);

// Reads a block of the private format: only element classes are taken and
// every count and length is held to the bytes there are. A block that does
// not read whole gives false, nothing in the list, and the reader's error.
// The label's file version and load state are left as they were.
bool ReadElementBlock(const QByteArray& block, std::vector<std::unique_ptr<CElement>>& elements, QString* error);
