#include "dev_dispatcher.h"

#include "update/server_signals.h"

std::variant<FakeActor, grpc::Status> DevDispatcher::authenticate(
    const grpc::CallbackServerContext* context) const {
  const auto& metadata = context->client_metadata();
  const auto found = metadata.find("authorization");
  const QString header =
      found == metadata.end()
          ? QString()
          : QString::fromUtf8(found->second.data(), static_cast<qsizetype>(found->second.size()));
  if (!header.startsWith(QStringLiteral("Bearer "))) {
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "missing bearer token");
  }
  const FakeTokens::Lookup lookup = m_store->lookupToken(header.mid(7));
  switch (lookup.status) {
    case FakeTokens::Status::Valid:
      return lookup.actor;
    case FakeTokens::Status::Expired:
      return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "token expired");
    case FakeTokens::Status::Unknown:
      break;
  }
  return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "unknown token");
}

void DevDispatcher::addSignals(grpc::CallbackServerContext* context) const {
  if (m_options.latestBuild)
    context->AddInitialMetadata("x-varnet-app-latest", m_options.latestBuild->toStdString());
  if (m_options.minimumBuild) {
    context->AddInitialMetadata("x-varnet-app-minimum", m_options.minimumBuild->toStdString());
  }
}

std::optional<grpc::Status> DevDispatcher::refusal() const {
  if (!m_options.refusal) return std::nullopt;
  return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION,
                      "app-update-required: " + m_options.refusal->toStdString());
}
