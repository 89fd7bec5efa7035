#pragma once

#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QUrl>

// One request for PinnedHttpClient. Only the URL's path and query reach the wire. Header names
// keep the letter case they are given in and go out in this order.
struct HttpRequest {
  QString method;
  QUrl url;
  std::vector<std::pair<QString, QString>> headers;
  QByteArray body;
};
