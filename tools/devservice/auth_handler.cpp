/*
 * Ends the session of a call's bearer token on the main thread. It does not use
 * DevDispatcher::unary, which would refuse an unknown or expired token, but it keeps the same
 * update signals and build check.
 */
#include "auth_handler.h"

#include <QDebug>

grpc::ServerUnaryReactor* AuthHandler::Logout(grpc::CallbackServerContext* context,
                                              const google::protobuf::Empty*, google::protobuf::Empty*) {
  grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
  m_dispatcher->post([this, context, reactor] {
    m_dispatcher->addSignals(context);
    if (const auto refused = m_dispatcher->refusal(context)) {
      reactor->Finish(*refused);
      return;
    }
    const auto& metadata = context->client_metadata();
    const auto found = metadata.find("authorization");
    if (found != metadata.end()) {
      const QString header =
          QString::fromUtf8(found->second.data(), static_cast<qsizetype>(found->second.size()));
      if (header.startsWith(QStringLiteral("Bearer "))) m_dispatcher->store()->logout(header.mid(7));
    }
    // Counts each call that passes the build check, even one without a bearer token.
    ++m_logouts;
    // Tests count logouts from the service's own output.
    qInfo().noquote() << "logout" << m_logouts;
    reactor->Finish(grpc::Status::OK);
  });
  return reactor;
}
