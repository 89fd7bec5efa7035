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
// Links laid out in a scratch folder, one "name<TAB>target" a line, as an unpacker would leave them,
// then the archive guard's walk over them. Traps when the walk lets a link through that the system
// resolves to a place outside the folder.
void links(const QByteArray& layout);

}  // namespace UpdateFuzz
