/*
 * Keeps accepted answers in a hash, each beside the fingerprint of the request it answered. A
 * caller takes the fingerprint, asks for a replay, which goes through find(), and calls remember()
 * after the write succeeded. An empty key opts out at both ends: nothing is found and nothing is
 * stored.
 */
#include "fake/fake_idempotency.h"

#include <memory>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "core/api_exception.h"

namespace {

// The separator keeps operator "a" with key "bc" apart from operator "ab" with key "c".
QString scopedKey(const QString& operatorId, const QString& key) {
  return operatorId + QLatin1Char('\n') + key;
}

}  // namespace

std::string FakeIdempotency::fingerprint(const char* method, const google::protobuf::Message& request) {
  std::unique_ptr<google::protobuf::Message> copy(request.New());
  copy->CopyFrom(request);
  if (const auto* meta = copy->GetDescriptor()->FindFieldByName("meta"))
    copy->GetReflection()->ClearField(copy.get(), meta);
  std::string bytes;
  {
    // The inner scope matters: the coded stream gives back its unused buffer space when destroyed,
    // so bytes has its final length only after the closing brace.
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream coded(&stream);
    // Map fields have no fixed order otherwise, and equal requests could yield different bytes.
    coded.SetSerializationDeterministic(true);
    copy->SerializeToCodedStream(&coded);
  }
  return std::string(method) + '\n' + bytes;
}

const std::string* FakeIdempotency::find(const QString& operatorId, const QString& key,
                                         const std::string& fingerprint) const {
  if (key.isEmpty()) return nullptr;
  const auto it = m_entries.constFind(scopedKey(operatorId, key));
  if (it == m_entries.constEnd()) return nullptr;
  if (it->fingerprint != fingerprint)
    throw ApiException(ApiException::kFailedPrecondition,
                       QStringLiteral("idempotency key %1 was already used for a different request").arg(key),
                       varnet::activation::v1::ERROR_REASON_IDEMPOTENCY_CONFLICT);
  // Points into the hash, so it is good only until the next change to m_entries; replay() parses
  // it at once.
  return &it->answer;
}

void FakeIdempotency::remember(const QString& operatorId, const QString& key, const std::string& fingerprint,
                               const google::protobuf::Message& answer) {
  if (key.isEmpty()) return;
  m_entries.insert(scopedKey(operatorId, key),
                   Entry{.fingerprint = fingerprint, .answer = answer.SerializeAsString()});
}
