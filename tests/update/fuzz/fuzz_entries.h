#pragma once

#include <QByteArray>

// The updater's parsers of outside input, as the fuzz targets and their regression test drive
// them. Each returns when the parser answered as it should (a result or its own exception) and
// traps on anything else.
namespace UpdateFuzz {

// A whole manifest document, as fetched, against a fixed trusted key.
void envelope(const QByteArray& document);
// Signed payload bytes, as they are read once the signature holds, and this program's entry.
void payload(const QByteArray& bytes);
// A zip archive's central directory, as the archive guard reads it.
void directory(const QByteArray& archive);

}  // namespace UpdateFuzz
