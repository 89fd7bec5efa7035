#pragma once

#include <optional>

#include <QByteArray>
#include <QMap>
#include <QString>

// The little of an XML property list the updater reads: the string values of the top dictionary
// (CFBundleIdentifier, CFBundleVersion, ...). Values of other types are passed over; a document
// that is not such a list, or is larger than kMaxBytes, reads as none.
class BundlePlist final {
 public:
  static constexpr qint64 kMaxBytes = 256 * 1024;

  static std::optional<QMap<QString, QString>> parse(const QByteArray& document);
  static std::optional<QMap<QString, QString>> read(const QString& path);
  // An XML property list of string values, as the release tool writes it.
  static QByteArray write(const QMap<QString, QString>& values);
};
