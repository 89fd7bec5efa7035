/*
 * Converts between a map of strings and an XML property list. parse() pairs each key with the
 * element after it, read() feeds it a file of bounded size, and write() produces a list that
 * parse() accepts.
 */
#include "update/bundle_plist.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

std::optional<QMap<QString, QString>> BundlePlist::parse(const QByteArray& document) {
  if (document.size() > kMaxBytes) return std::nullopt;
  QXmlStreamReader reader(document);
  // A list that declares entities of its own is not one the release tool wrote.
  if (document.contains("<!ENTITY")) return std::nullopt;
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("plist")) return std::nullopt;
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("dict")) return std::nullopt;
  QMap<QString, QString> values;
  std::optional<QString> key;
  while (reader.readNextStartElement()) {
    if (reader.name() == QLatin1String("key")) {
      // A key directly after another replaces it.
      key = reader.readElementText();
      if (reader.hasError()) return std::nullopt;
      continue;
    }
    if (!key) return std::nullopt;
    if (reader.name() == QLatin1String("string")) {
      // For a repeated key the last string wins.
      values.insert(*key, reader.readElementText());
      if (reader.hasError()) return std::nullopt;
    } else {
      // Skips the whole element with its children, so keys of a nested dictionary never mix with
      // the top ones.
      reader.skipCurrentElement();
    }
    key.reset();
  }
  // The loop ends alike at the closing tag and on broken XML, so the error is checked here; a key
  // left over had no value.
  if (reader.hasError() || key) return std::nullopt;
  return values;
}

std::optional<QMap<QString, QString>> BundlePlist::read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBytes) return std::nullopt;
  // The extra byte lets parse() refuse a file that grew after the size check.
  return parse(file.read(kMaxBytes + 1));
}

QByteArray BundlePlist::write(const QMap<QString, QString>& values) {
  QByteArray document;
  QXmlStreamWriter writer(&document);
  writer.setAutoFormatting(true);
  writer.writeStartDocument();
  writer.writeDTD(
      QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
  writer.writeStartElement(QStringLiteral("plist"));
  writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  writer.writeStartElement(QStringLiteral("dict"));
  // QMap iterates in key order, so equal maps give identical documents.
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    writer.writeTextElement(QStringLiteral("key"), it.key());
    writer.writeTextElement(QStringLiteral("string"), it.value());
  }
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndDocument();
  return document;
}
