#pragma once

#include <optional>
#include <string>

#include <QHash>
#include <QString>

#include <google/protobuf/message.h>

// The answers the demo store gave to keyed writes, so that a repeated request with the same key
// gets the same answer instead of being carried out twice. A key is scoped to its operator and
// remembered together with the request it came with; only accepted writes are remembered, so a
// refused write may be retried with its key.
class FakeIdempotency final {
 public:
  // The request as it identifies the write: the method and every field except the meta.
  static std::string fingerprint(const char* method, const google::protobuf::Message& request);

  // The stored answer for the key, parsed into R; empty when the key is new or empty. Throws
  // ApiException (ERROR_REASON_IDEMPOTENCY_CONFLICT) when the key came with another request.
  template <class R>
  std::optional<R> replay(const QString& operatorId, const QString& key,
                          const std::string& fingerprint) const {
    const std::string* stored = find(operatorId, key, fingerprint);
    if (!stored) return std::nullopt;
    R answer;
    answer.ParseFromString(*stored);
    return answer;
  }

  void remember(const QString& operatorId, const QString& key, const std::string& fingerprint,
                const google::protobuf::Message& answer);

 private:
  struct Entry {
    std::string fingerprint;
    std::string answer;
  };

  const std::string* find(const QString& operatorId, const QString& key,
                          const std::string& fingerprint) const;

  QHash<QString, Entry> m_entries;
};
