#pragma once

#include <map>

#include <QByteArray>
#include <QString>

// One answer as PinnedHttpClient read it. The server's own content-length is never trusted:
// contentLength is what actually arrived (after de-chunking).
struct HttpResponse {
  int statusCode = 0;
  // Lower-case names, trimmed values; a later line with the same name wins.
  std::map<QString, QString> headers;
  QByteArray body;
  qint64 contentLength = 0;

  QString header(const QString& lowerCaseName) const {
    const auto found = headers.find(lowerCaseName);
    return found == headers.end() ? QString() : found->second;
  }
};
