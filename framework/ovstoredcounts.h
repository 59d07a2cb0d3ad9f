// A check of the encoded values of a settings file before Qt decodes them. Qt reads a
// stored list (and a string list, a map, a bit array) by first reserving room for as
// many elements as its count says: a damaged or forged count in the file asks for tens
// of gigabytes at once and ends the process. Any thread; no state.
#pragma once

#include <QByteArray>
#include <QString>

namespace OvStoredCounts {

// One value as QSettings encodes it after "@Variant(": true when every count it holds
// fits in the bytes that follow it and its lists nest no deeper than a reader's stack
// allows. A kind of value the check does not know ends the walk there, as fitting.
bool encodedValueFits(const QByteArray& encoded);

// The INI file at path: true when each of its encoded values fits (a file that cannot
// be read fits: Qt reads nothing from it either). Reads the file as text, without
// decoding a value, through a copy in the temporary folder.
bool fileFits(const QString& path);

} // namespace OvStoredCounts
