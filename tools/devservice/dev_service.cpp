#include "dev_service.h"

#include <unistd.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTextStream>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include "activation_handler.h"
#include "assurance_handler.h"
#include "auth_handler.h"
#include "dev_dispatcher.h"
#include "fake/fake_store.h"
#include "tls_front.h"

namespace {

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

DevService::DevService(DevServiceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_clockOffset(std::make_shared<qint64>(0)) {
  FakeStoreOptions storeOptions;
  storeOptions.clock = [offset = m_clockOffset] { return QDateTime::currentDateTimeUtc().addSecs(*offset); };
  storeOptions.simulateActivity = !m_options.quiet;
  m_store = std::make_unique<FakeStore>(storeOptions);
  m_dispatcher = std::make_unique<DevDispatcher>(m_store.get(), this, m_options);
  m_activation = std::make_unique<ActivationHandler>(m_dispatcher.get());
  m_auth = std::make_unique<AuthHandler>(m_dispatcher.get());
  m_assurance = std::make_unique<AssuranceHandler>(m_dispatcher.get(), m_options.gatewayBodyBytes);
}

DevService::~DevService() {
  const auto deadline = std::chrono::system_clock::now() + std::chrono::seconds(1);
  m_front.reset();
  if (m_activationServer) m_activationServer->Shutdown(deadline);
  if (m_assuranceServer) m_assuranceServer->Shutdown(deadline);
}

quint16 DevService::activationPort() const {
  return m_front ? m_front->port() : 0;
}

bool DevService::start() {
  QTextStream err(stderr);
  const QByteArray activationCert = readFile(m_options.certDir + QStringLiteral("/activation.crt"));
  const QByteArray activationKey = readFile(m_options.certDir + QStringLiteral("/activation.key"));
  const QByteArray assuranceCert = readFile(m_options.certDir + QStringLiteral("/assurance.crt"));
  const QByteArray assuranceKey = readFile(m_options.certDir + QStringLiteral("/assurance.key"));
  if (activationCert.isEmpty() || activationKey.isEmpty() || assuranceCert.isEmpty() ||
      assuranceKey.isEmpty()) {
    err << "devservice: no server certificates in " << m_options.certDir << Qt::endl;
    return false;
  }

  // The activation service listens in plaintext on a loopback port of its own that only the TLS
  // front relays to; clients reach it through the front.
  grpc::ServerBuilder activationBuilder;
  activationBuilder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(),
                                     &m_activationInnerPort);
  if (!m_options.defaultPingPolicy) {
    activationBuilder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS,
                                         m_options.minPingIntervalMs);
    // Judged by the same interval while no call is open: a connection's streams and its pings need
    // not look in step from the service's side.
    activationBuilder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  }
  activationBuilder.RegisterService(m_activation.get());
  activationBuilder.RegisterService(m_auth.get());
  m_activationServer = activationBuilder.BuildAndStart();

  grpc::SslServerCredentialsOptions assuranceTls;
  assuranceTls.pem_key_cert_pairs.push_back({assuranceKey.toStdString(), assuranceCert.toStdString()});
  grpc::ServerBuilder assuranceBuilder;
  assuranceBuilder.AddListeningPort(
      QStringLiteral("%1:%2").arg(m_options.host).arg(m_options.assurancePort).toStdString(),
      grpc::SslServerCredentials(assuranceTls), &m_assurancePort);
  assuranceBuilder.RegisterService(m_assurance.get());
  m_assuranceServer = assuranceBuilder.BuildAndStart();
  if (!m_activationServer || !m_assuranceServer || m_assurancePort == 0 || m_activationInnerPort == 0) {
    err << "devservice: could not start the gRPC servers (assurance port " << m_options.assurancePort << ")"
        << Qt::endl;
    return false;
  }

  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(QSslCertificate::fromData(activationCert, QSsl::Pem));
  tls.setPrivateKey(QSslKey(activationKey, QSsl::Ec, QSsl::Pem));
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  m_front = std::make_unique<TlsFront>(tls, static_cast<quint16>(m_activationInnerPort), m_store.get());
  if (!m_front->listen(QHostAddress(m_options.host), m_options.activationPort)) {
    err << "devservice: could not listen on " << m_options.host << ':' << m_options.activationPort
        << Qt::endl;
    return false;
  }

  if (m_options.readCommands) {
    m_commands = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_commands.get(), &QSocketNotifier::activated, this, &DevService::readCommand);
  }
  return true;
}

// Commands on standard input, one a line: "advance <seconds>" moves the demo clock forward, so a
// test can let tokens expire; "restart" drops every connection of the activation endpoint and
// opens it again on its port, the store kept, as a restart of the service looks to its clients;
// "gateway offline" and "gateway online" switch the demo's gateways off and on, as the demo's
// settings do: pairing lists go stale and code lookups are refused until they are back.
void DevService::readCommand() {
  char buffer[256];
  const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count <= 0) {
    m_commands->setEnabled(false);
    return;
  }
  for (const QByteArray& line : QByteArray(buffer, static_cast<qsizetype>(count)).split('\n')) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    bool ok = false;
    if (words.size() == 2 && words[0] == "advance") {
      const qint64 seconds = words[1].toLongLong(&ok);
      if (ok) *m_clockOffset += seconds;
    } else if (words.size() == 1 && words[0] == "restart" && m_front) {
      QTextStream(stdout) << (m_front->restart() ? "restarted" : "restart-failed") << Qt::endl;
    } else if (words.size() == 2 && words[0] == "gateway" &&
               (words[1] == "offline" || words[1] == "online")) {
      m_store->setGatewayOffline(words[1] == "offline");
      QTextStream(stdout) << "gateway=" << words[1] << Qt::endl;
    }
  }
  QTextStream(stdout) << "clock-offset=" << *m_clockOffset << Qt::endl;
}
