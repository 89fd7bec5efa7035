/*
 * Turns the command line into a DevServiceOptions, starts a DevService with it and runs the event
 * loop that the service's calls are queued on. Values are checked before the service is built: a
 * bad one ends the program with code 2, a failed start with code 1. The ports and then "ready" go
 * to standard output only after both endpoints are up, so a script can wait for that line and read
 * the ports before it. Errors go to standard error.
 */
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

#include "dev_service.h"

// The local development service: serves the demo store over the live protocols, so the console
// built with the live backend can be run and tested on this machine.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("devservice"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Local development service for the console"));
  parser.addHelpOption();
  // The defaults given to the parser are the ones that count: value() returns them when an option
  // is absent, and they overwrite those in DevServiceOptions. Keep the two in step.
  const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Loopback address to listen on."),
                                QStringLiteral("address"), QStringLiteral("127.0.0.1"));
  const QCommandLineOption activationPort(QStringLiteral("activation-port"),
                                          QStringLiteral("Activation port (gRPC and sign-in); 0 picks one."),
                                          QStringLiteral("port"), QStringLiteral("9000"));
  const QCommandLineOption assurancePort(QStringLiteral("assurance-port"),
                                         QStringLiteral("Assurance port (gRPC); 0 picks one."),
                                         QStringLiteral("port"), QStringLiteral("9100"));
  // The macro must be defined by the build as a string literal. DevService::start looks in this
  // folder for activation.crt, activation.key, assurance.crt and assurance.key, and fails if one
  // is missing or empty.
  const QCommandLineOption certDir(QStringLiteral("cert-dir"),
                                   QStringLiteral("Folder of the server certificates."),
                                   QStringLiteral("folder"), QStringLiteral(ORVEL_DEVSERVICE_CERT_DIR));
  const QCommandLineOption latest(
      QStringLiteral("latest"), QStringLiteral("Send x-varnet-app-latest with every answer (e.g. 1.1.0+12)."),
      QStringLiteral("version+build"));
  const QCommandLineOption minimum(
      QStringLiteral("minimum"),
      QStringLiteral("Send x-varnet-app-minimum with every answer, and refuse calls of older builds (their "
                     "x-varnet-app) as app-update-required."),
      QStringLiteral("build"));
  const QCommandLineOption refuse(
      QStringLiteral("refuse"),
      QStringLiteral("The text of an app-update-required refusal; without --minimum every call is refused."),
      QStringLiteral("text"));
  const QCommandLineOption requireApp(
      QStringLiteral("require-app"),
      QStringLiteral(
          "Refuse calls without x-varnet-app, and write each call's x-varnet-app on standard error."));
  const QCommandLineOption gatewayBody(
      QStringLiteral("gateway-body-bytes"),
      QStringLiteral("Make the gateway's devices body at least this long (more device entries), to try large "
                     "gateway views."),
      QStringLiteral("bytes"), QStringLiteral("0"));
  const QCommandLineOption pingInterval(
      QStringLiteral("min-ping-interval-ms"),
      QStringLiteral("Shortest wait between a client's keepalive pings on the activation port while no data "
                     "flows, with or without calls; sooner pings earn strikes, and the third gets GOAWAY "
                     "too_many_pings."),
      QStringLiteral("ms"), QStringLiteral("1000"));
  const QCommandLineOption defaultPingPolicy(
      QStringLiteral("default-ping-policy"),
      QStringLiteral(
          "Hold keepalive pings to a default gRPC server's policy instead: one per 5 minutes while "
          "no data flows, none while no call is open."));
  const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No simulated demo activity."));
  const QCommandLineOption commands(
      QStringLiteral("commands"),
      QStringLiteral(
          "Read commands (\"advance <seconds>\", \"restart\", \"gateway offline\", \"gateway online\") from "
          "standard input even when it is a terminal; "
          "without this flag a terminal is left alone, so the service can run in the background."));
  parser.addOptions({host, activationPort, assurancePort, certDir, latest, minimum, refuse, requireApp,
                     gatewayBody, pingInterval, defaultPingPolicy, quiet, commands});
  // Ends the program itself for --help or an unknown option, so the code below sees only known
  // options. Their values are still unchecked text.
  parser.process(app);

  QTextStream err(stderr);
  const auto port = [&](const QCommandLineOption& option, quint16* out) {
    bool ok = false;
    const uint value = parser.value(option).toUInt(&ok);
    // The range is checked before the cast, which would otherwise wrap: 70000 would become port
    // 4464, and 65536 would become 0, which means "pick one". On failure the target keeps its old
    // value.
    if (!ok || value > 65535) {
      err << "devservice: not a port: " << parser.value(option) << Qt::endl;
      return false;
    }
    *out = static_cast<quint16>(value);
    return true;
  };

  DevServiceOptions options;
  options.host = parser.value(host);
  // The demo sign-in takes any password: nothing beyond this machine may reach it.
  if (const QHostAddress address(options.host); address.isNull() || !address.isLoopback()) {
    err << "devservice: --host must be a loopback address such as 127.0.0.1, not " << options.host
        << " (the demo sign-in takes any password)" << Qt::endl;
    return 2;
  }
  options.certDir = parser.value(certDir);
  if (!port(activationPort, &options.activationPort) || !port(assurancePort, &options.assurancePort))
    return 2;
  // These three stay empty unless their flag was given. isSet is asked, not the text, because an
  // absent option and an empty value mean different things to an optional.
  if (parser.isSet(latest)) options.latestBuild = parser.value(latest);
  if (parser.isSet(minimum)) options.minimumBuild = parser.value(minimum);
  if (parser.isSet(refuse)) options.refusal = parser.value(refuse);
  options.requireApp = parser.isSet(requireApp);
  bool bodyOk = false;
  options.gatewayBodyBytes = parser.value(gatewayBody).toInt(&bodyOk);
  // toInt gives 0 on failure, and 0 is a valid count here. Without the flag, "12k" would quietly
  // mean no padding.
  if (!bodyOk || options.gatewayBodyBytes < 0) {
    err << "devservice: not a byte count: " << parser.value(gatewayBody) << Qt::endl;
    return 2;
  }
  bool pingOk = false;
  options.minPingIntervalMs = parser.value(pingInterval).toInt(&pingOk);
  // Zero is accepted as an interval. Text such as "100ms" fails to parse and is refused, not read
  // as 0.
  if (!pingOk || options.minPingIntervalMs < 0) {
    err << "devservice: not a number of milliseconds: " << parser.value(pingInterval) << Qt::endl;
    return 2;
  }
  // When set, DevService::start leaves the interval above out of the server's settings, though a
  // malformed value has still been refused by then.
  options.defaultPingPolicy = parser.isSet(defaultPingPolicy);
  options.quiet = parser.isSet(quiet);
  // A pipe or a file on standard input turns commands on without the flag. With an input that is
  // already at its end, the first read returns nothing and readCommand switches itself off.
  options.readCommands = parser.isSet(commands) || !::isatty(STDIN_FILENO);

  // Declared after the application object, so it is destroyed first, once exec() has returned; its
  // destructor gives the servers one second to finish open calls.
  DevService service(options);
  if (!service.start()) return 1;
  QTextStream out(stdout);
  // Asked of the service, not of the options, because a requested port of 0 is replaced by the one
  // picked during start(). Qt::endl flushes each line, so a reader on a pipe gets it at once.
  out << "activation-port=" << service.activationPort() << Qt::endl;
  out << "assurance-port=" << service.assurancePort() << Qt::endl;
  out << "ready" << Qt::endl;
  // DevDispatcher posts every call to this thread, so calls are answered only while this loop
  // runs. One that arrives between "ready" and this line just waits in the queue.
  return app.exec();
}
