#pragma once

#include <QString>
#include <QUuid>

#include "activation/v1/activation.pb.h"

// The request meta the demo backend puts on its requests, as the live client does: the
// operator always; on writes the caller's idempotency key, or a fresh UUID v4 without one.
class FakeRequestMeta final {
 public:
  static varnet::activation::v1::RequestMeta read(const QString& operatorId) {
    varnet::activation::v1::RequestMeta meta;
    meta.set_operator_id(operatorId.toStdString());
    return meta;
  }

  static varnet::activation::v1::RequestMeta write(const QString& operatorId, const QString& key = {}) {
    varnet::activation::v1::RequestMeta meta = read(operatorId);
    meta.set_idempotency_key(
        (key.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : key).toStdString());
    return meta;
  }
};
