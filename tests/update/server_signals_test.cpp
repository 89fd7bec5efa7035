/*
 * Checks how update hints are read from the metadata of a gRPC reply. fromMetadata() yields three
 * independent optional values: the latest build, the minimum build and a refusal text. Malformed
 * input must leave a value empty and not raise an error. The last test runs the encoder and the
 * decoder against each other.
 */
#include <QtTest>

#include "update/server_signals.h"

using Metadata = ServerSignals::Metadata;
using OptionalBuild = std::optional<qint64>;
using OptionalText = std::optional<QString>;
// QTest keeps table values in QVariant, so these types must be known to Qt's meta-type system
// before they can serve as columns.
Q_DECLARE_METATYPE(Metadata)
Q_DECLARE_METATYPE(OptionalBuild)
Q_DECLARE_METATYPE(OptionalText)

class ServerSignalsTest final : public QObject {
  Q_OBJECT

 private slots:
  void fromMetadata_data() {
    QTest::addColumn<Metadata>("metadata");
    QTest::addColumn<OptionalBuild>("latest");
    QTest::addColumn<OptionalBuild>("minimum");
    QTest::addColumn<OptionalText>("refusal");
    // An empty optional means that the signal was absent, which differs from a signal that is
    // present with empty text.
    const OptionalBuild none;
    const OptionalText noText;

    QTest::newRow("nothing") << Metadata{{"content-type", "application/grpc"}} << none << none << noText;
    // Surrounding spaces are dropped and the build is what follows the plus, here 12.
    QTest::newRow("latest with version")
        << Metadata{{"x-varnet-app-latest", " 1.1.0+12 "}} << OptionalBuild(12) << none << noText;
    // Splitting at the first plus would leave "rc+14", which is not a number; the last plus gives
    // 14.
    QTest::newRow("latest, last plus counts")
        << Metadata{{"x-varnet-app-latest", "1.1+rc+14"}} << OptionalBuild(14) << none << noText;
    QTest::newRow("latest without plus") << Metadata{{"x-varnet-app-latest", "12"}} << none << none << noText;
    // Nothing stands before the plus, so the value is ignored although 12 itself would parse.
    QTest::newRow("latest plus first") << Metadata{{"x-varnet-app-latest", "+12"}} << none << none << noText;
    QTest::newRow("latest not a number")
        << Metadata{{"x-varnet-app-latest", "1.1.0+abc"}} << none << none << noText;
    QTest::newRow("minimum") << Metadata{{"x-varnet-app-minimum", " 11 "}} << none << OptionalBuild(11)
                             << noText;
    // The whole text must be a number; the leading 11 is not taken on its own.
    QTest::newRow("minimum unparsable")
        << Metadata{{"x-varnet-app-minimum", "11a"}} << none << none << noText;
    // %3A is the colon and %20 a space, so the marker can be recognised only after decoding.
    QTest::newRow("percent-encoded refusal")
        << Metadata{{"grpc-status", "9"}, {"grpc-message", "app-update-required%3A%20Please%20update"}}
        << none << none << OptionalText(QStringLiteral("Please update"));
    QTest::newRow("refusal with leading space")
        << Metadata{{"grpc-status", "9"}, {"grpc-message", "  app-update-required:  Move on  "}} << none
        << none << OptionalText(QStringLiteral("Move on"));
    // The refusal is present but has no text. A null and an empty QString compare equal, so either
    // satisfies this row.
    QTest::newRow("marker alone") << Metadata{{"grpc-status", "9"}, {"grpc-message", "app-update-required:"}}
                                  << none << none << OptionalText(QString());
    // No two hex digits follow the percent sign, so it is kept literally and the message is not
    // dropped.
    QTest::newRow("broken escape used as it came")
        << Metadata{{"grpc-status", "9"}, {"grpc-message", "app-update-required: 100%"}} << none << none
        << OptionalText(QStringLiteral("100%"));
    // %E2%9C%93 are the three UTF-8 bytes of one character, so the escapes must become bytes
    // before the text is decoded.
    QTest::newRow("utf-8 refusal") << Metadata{{"grpc-status", "9"},
                                               {"grpc-message",
                                                "app-update-required:%20Bitte%20aktualisieren%20%E2%9C%93"}}
                                   << none << none
                                   << OptionalText(QStringLiteral("Bitte aktualisieren \u2713"));
    QTest::newRow("status 9 without marker")
        << Metadata{{"grpc-status", "9"}, {"grpc-message", "version is stale"}} << none << none << noText;
    // Together with the row above, this shows that status 9 and the marker are both required.
    QTest::newRow("marker with another status")
        << Metadata{{"grpc-status", "7"}, {"grpc-message", "app-update-required: no"}} << none << none
        << noText;
    QTest::newRow("all three") << Metadata{{"x-varnet-app-latest", "2.0.0+20"},
                                           {"x-varnet-app-minimum", "15"},
                                           {"grpc-status", "9"},
                                           {"grpc-message", "app-update-required:Stop"}}
                               << OptionalBuild(20) << OptionalBuild(15)
                               << OptionalText(QStringLiteral("Stop"));
  }

  void fromMetadata() {
    QFETCH(Metadata, metadata);
    QFETCH(OptionalBuild, latest);
    QFETCH(OptionalBuild, minimum);
    QFETCH(OptionalText, refusal);
    const ServerSignals signalled = ServerSignals::fromMetadata(metadata);
    QCOMPARE(signalled.latestBuild, latest);
    QCOMPARE(signalled.minimumBuild, minimum);
    QCOMPARE(signalled.refusal, refusal);
  }

  void encodedMessageDecodesBack() {
    const std::string message = "app-update-required: 100% sicher \xE2\x9C\x93";
    const std::string encoded = ServerSignals::encodeGrpcMessage(message);
    // The percent sign becomes %25 and each non-ASCII byte is escaped, while spaces and the colon
    // stay readable. Left unescaped, a percent sign followed by two hex digits would be decoded
    // into something else.
    QCOMPARE(QByteArray::fromStdString(encoded), QByteArray("app-update-required: 100%25 sicher %E2%9C%93"));
    const auto signalled = ServerSignals::fromMetadata({{"grpc-status", "9"}, {"grpc-message", encoded}});
    QCOMPARE(signalled.refusal, OptionalText(QStringLiteral("100% sicher \u2713")));
  }
};

QTEST_GUILESS_MAIN(ServerSignalsTest)
#include "server_signals_test.moc"
