#pragma once

#include <string>

#include <QDateTime>
#include <QString>

#include "activation/v1/assurance.pb.h"

struct ExportedBy;

// The pieces the printed documents of the owner's console are made of, as HTML for a
// QTextDocument: the same tables, headings and closing lines in every one of them.
namespace Printed {

QString escaped(const QString& value);
QString escaped(const std::string& value);
// One line of a key table; escapedValue is HTML already. A mono value is set in a fixed-width
// face whose size, with the key column's width, leaves a whole 64-character hash room on one line:
// a hash broken across lines cannot be read back or compared as one word.
QString row(const QString& key, const QString& escapedValue, bool mono = false);
QString table(const QString& rows);
QString heading(int level, const QString& title);
// Who exported the document and when, then how to check its chain head later.
QString closing(const varnet::activation::v1::ChainHead& head,
                const varnet::activation::v1::ResponseMeta& meta, const ExportedBy& by,
                const QDateTime& exportedAt);
// A whole document: title, then body.
QString document(const QString& title, const QString& body);

}  // namespace Printed
