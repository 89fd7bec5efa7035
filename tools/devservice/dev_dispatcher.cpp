/*
 * Holds the checks a call passes before the store runs, each reading the call's metadata and the
 * fixed options. DevDispatcher::unary calls addSignals, then refusal, then authenticate, so a
 * refused call still carries the update signals, and an outdated console is told to update before
 * its token is looked at. Logout uses the first two alone.
 */
#include "dev_dispatcher.h"

#include <QDebug>

#include "update/server_signals.h"

std::variant<FakeActor, grpc::Status> DevDispatcher::authenticate(
    const grpc::CallbackServerContext* context) const {
  const auto& metadata = context->client_metadata();
  const auto found = metadata.find("authorization");
  const QString header =
      found == metadata.end()
          ? QString()
          : QString::fromUtf8(found->second.data(), static_cast<qsizetype>(found->second.size()));
  // A missing header is an empty string here and fails the same test. The prefix is seven
  // characters long, hence mid(7) for the token below.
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

std::optional<grpc::Status> DevDispatcher::refusal(const grpc::CallbackServerContext* context) const {
  const auto& metadata = context->client_metadata();
  const auto found = metadata.find("x-varnet-app");
  const std::optional<QString> app =
      found == metadata.end() ? std::nullopt
                              : std::optional(QString::fromUtf8(
                                    found->second.data(), static_cast<qsizetype>(found->second.size())));
  if (m_options.requireApp) {
    // Tests read which console made each call from the service's own output.
    qInfo().noquote() << "x-varnet-app:" << app.value_or(QStringLiteral("(none)"));
  }
  // The configured text replaces the fallback, but the "app-update-required: " prefix stays in
  // front of either.
  const auto refused = [this](const QString& fallback) {
    const QString text = m_options.refusal.value_or(fallback);
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "app-update-required: " + text.toStdString());
  };
  if (m_options.requireApp && !app)
    return refused(QStringLiteral("This service only answers consoles that name their version."));
  // An unset minimum and one that is not a number both leave minimumOk false. Calls are then
  // refused only if a refusal text was configured.
  bool minimumOk = false;
  const qint64 minimum = m_options.minimumBuild.value_or(QString()).trimmed().toLongLong(&minimumOk);
  if (!minimumOk) {
    if (m_options.refusal) return refused({});
    return std::nullopt;
  }
  // The build is what follows the last "+" of "<id>/<version>+<build>"; a header without one is
  // not judged by its build.
  const qsizetype plus = app ? app->lastIndexOf(QLatin1Char('+')) : -1;
  bool buildOk = false;
  // With a minimum of 15, "console/1.1.0+12" gives build 12 and is refused, while
  // "console/1.1.0+15" passes. Text after the plus that is not a number leaves buildOk false, so
  // the call passes too.
  const qint64 build = plus > 0 ? app->mid(plus + 1).trimmed().toLongLong(&buildOk) : 0;
  if (buildOk && build < minimum)
    return refused(
        QStringLiteral("Build %1 or newer is required (this is build %2).").arg(minimum).arg(build));
  return std::nullopt;
}
