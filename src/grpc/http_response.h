#pragma once

#include <map>

#include <QByteArray>
#include <QString>

// One answer as PinnedHttpClient read it: contentLength is the length of the body it kept (after
// de-chunking, or cut at the answer's own Content-Length).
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
