#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The program's state as its start-up leaves it, for the fuzz targets: an
// offscreen application, the resource strings, the serialisable classes, the
// program's fonts, a home of the run's own with a profile and data folder
// that holds the shipped data files, the printer models (the first one
// current) and the printer fonts. Message boxes are answered with their
// default button, silently.
void InitializeProgram(int* argc, char*** argv);

// Writes the input to a file of that name in the temporary folder; its path.
QString WriteInput(const uint8_t* data, size_t size, const QString& name);

// Puts back the process-wide objects that a read may have changed (the label,
// the stock catalogue, the barcode styles, the printer's model and fonts, the
// font-width cache), so that one input cannot change what the next one meets.
void ResetProgramState();

// Ends the run as a finding when a property that must hold does not.
void Require(bool condition, const char* what);

class CDbConnection;
// Lists the tables and columns of an open connection and reads every value
// of every table, as the record grids do.
void ReadWholeSource(CDbConnection& connection);
