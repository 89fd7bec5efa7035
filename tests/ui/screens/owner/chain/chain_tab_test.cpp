#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/controls/button_base.h"
#include "ui/controls/tone_chip.h"
#include "ui/screens/held_assurance.h"
#include "ui/screens/owner/chain/chain_tab.h"
#include "ui/screens/owner/pdf_export.h"

namespace pb = varnet::activation::v1;

namespace {

const char* const kHash = "0c5a7e19b2d84f36a1e9c07b5d2f8e4a6b3c1d9e7f0a2b4c6d8e1f3a5b7c9d02";

pb::ChainVerdict verdictOf(bool ok, bool matches, const char* request = "req-chain") {
  pb::ChainVerdict verdict;
  verdict.set_ok(ok);
  verdict.set_expected_hash_matches(matches);
  verdict.set_first_broken_seq(ok ? 0 : 17);
  verdict.set_detail(ok ? "every hash matches" : "row 17 does not match");
  verdict.mutable_head()->set_seq(4711);
  verdict.mutable_head()->set_hash(kHash);
  verdict.mutable_head()->mutable_at()->set_seconds(1781400000);
  verdict.mutable_meta()->set_request_id(request);
  return verdict;
}

QString line(QWidget* root, const char* key) {
  QWidget* holder = root->findChild<QWidget*>(QLatin1String(key));
  return holder ? holder->findChild<QLabel*>(QStringLiteral("kv-value"))->text() : QString();
}

}  // namespace

class ChainTabTest final : public QObject {
  Q_OBJECT

 private:
  Session m_session;
  ServiceMode m_mode;
  ShellNavigation m_navigation{&m_session};

  AppContext contextFor(Backend* backend) {
    return AppContext{
        .session = &m_session, .serviceMode = &m_mode, .backend = backend, .navigation = &m_navigation};
  }

  static void type(QWidget* tab, const char* key, const QString& text) {
    auto* edit = tab->findChild<QLineEdit*>(QLatin1String(key));
    edit->clear();
    QTest::keyClicks(edit, text);
  }

 private slots:
  void init() { m_session.signIn(signedInAs(QStringLiteral("witness"), QStringLiteral("dessa"))); }

  void fromSeqIsSentAsParsed_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("sent");
    QTest::newRow("letters count as 0") << "abc" << qint64(0);
    QTest::newRow("spaces around") << " 12 " << qint64(12);
    QTest::newRow("negative as typed") << "-3" << qint64(-3);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("largest 64-bit") << "9223372036854775807" << std::numeric_limits<qint64>::max();
    QTest::newRow("past 64 bits counts as 0") << "9223372036854775808" << qint64(0);
  }
  void fromSeqIsSentAsParsed() {
    QFETCH(QString, typed);
    QFETCH(qint64, sent);
    HeldBackend backend;
    ChainTab tab(contextFor(&backend));
    tab.show();
    QVERIFY(backend.held.calls.empty());
    type(&tab, "chain-from", typed);
    type(&tab, "chain-expected", QStringLiteral("  ab12  "));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-verify")), Qt::LeftButton);
    QCOMPARE(int(backend.held.calls.size()), 1);
    QCOMPARE(backend.held.last()->number, sent);
    QCOMPARE(backend.held.last()->text, QStringLiteral("ab12"));
  }

  void theExpectedHashLineSpeaksOfTheHashSent_data() {
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("editedTo");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none sent, one typed after") << ""
                                                << "0c5a" << false << "";
    QTest::newRow("matching prefix, field cleared after") << "0c5a"
                                                          << "" << true << "MATCHES the chain";
    QTest::newRow("mismatch, field edited after")
        << "ffff"
        << "0c5a" << false << "DOES NOT MATCH — the row at that seq is not the one you hold";
  }
  void theExpectedHashLineSpeaksOfTheHashSent() {
    QFETCH(QString, sent);
    QFETCH(QString, editedTo);
    QFETCH(bool, matches);
    QFETCH(QString, shown);
    HeldBackend backend;
    ChainTab tab(contextFor(&backend));
    tab.show();
    type(&tab, "chain-expected", sent);
    QTest::keyClick(tab.findChild<QLineEdit*>(QStringLiteral("chain-expected")), Qt::Key_Return);
    type(&tab, "chain-expected", editedTo);
    backend.held.last()->answer(verdictOf(true, matches));
    QTRY_VERIFY(tab.findChild<QWidget*>(QStringLiteral("chain-verdict")));
    QCOMPARE(line(&tab, "chain-expected-line"), shown);
    QCOMPARE(line(&tab, "chain-head-hash"), QString::fromLatin1(kHash));
    QCOMPARE(line(&tab, "chain-request"), QStringLiteral("req-chain"));
    // An ok verdict names no broken row, whatever the field holds.
    QVERIFY(!tab.findChild<QWidget*>(QStringLiteral("chain-first-broken")));
  }

  void returnVerifiesWhileBusyAndAnOlderAnswerArrivingLastIsDropped() {
    HeldBackend backend;
    ChainTab tab(contextFor(&backend));
    tab.show();
    auto* verify = tab.findChild<ButtonBase*>(QStringLiteral("chain-verify"));
    auto* expected = tab.findChild<QLineEdit*>(QStringLiteral("chain-expected"));
    QTest::mouseClick(verify, Qt::LeftButton);
    QVERIFY(verify->isBusy());
    QTest::mouseClick(verify, Qt::LeftButton);
    QCOMPARE(int(backend.held.calls.size()), 1);
    QTest::keyClick(expected, Qt::Key_Return);
    QCOMPARE(int(backend.held.calls.size()), 2);

    backend.held.calls.at(1)->answer(verdictOf(false, false, "req-newer"));
    QTRY_COMPARE(line(&tab, "chain-request"), QStringLiteral("req-newer"));
    QVERIFY(verify->isBusy());
    QSignalSpy verified(&tab, &ChainTab::verified);
    backend.held.calls.at(0)->answer(verdictOf(true, false, "req-older"));
    QTRY_COMPARE(verified.count(), 1);
    QCOMPARE(line(&tab, "chain-request"), QStringLiteral("req-newer"));
    QCOMPARE(tab.findChild<ToneChip*>(QStringLiteral("chain-verdict-chip"))->label(),
             QStringLiteral("CHAIN BROKEN"));
    QCOMPARE(line(&tab, "chain-first-broken"), QStringLiteral("17"));
    QVERIFY(!verify->isBusy());
  }

  void aFailureShowsAboveTheVerdictItKeeps() {
    HeldBackend backend;
    ChainTab tab(contextFor(&backend));
    tab.resize(800, 900);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-verify")), Qt::LeftButton);
    backend.held.last()->answer(verdictOf(true, false));
    QTRY_VERIFY(tab.findChild<QWidget*>(QStringLiteral("chain-verdict")));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-verify")), Qt::LeftButton);
    backend.held.last()->fail(ApiException(14, QStringLiteral("assurance down")));
    QTRY_VERIFY(tab.findChild<QWidget*>(QStringLiteral("error-pane")));
    auto* pane = tab.findChild<QWidget*>(QStringLiteral("error-pane"));
    auto* verdict = tab.findChild<QWidget*>(QStringLiteral("chain-verdict"));
    QTRY_VERIFY(pane->isVisible() && verdict->isVisible());
    QVERIFY(pane->mapTo(&tab, QPoint()).y() < verdict->mapTo(&tab, QPoint()).y());

    // Retry clears the failure and asks again.
    QTest::mouseClick(pane->findChild<QWidget*>(QStringLiteral("error-retry")), Qt::LeftButton);
    QCOMPARE(int(backend.held.calls.size()), 3);
    QTRY_VERIFY(!tab.findChild<QWidget*>(QStringLiteral("error-pane")) ||
                !tab.findChild<QWidget*>(QStringLiteral("error-pane"))->isVisible());
  }

  void theExportNamesTheInputsSentAndWritesAPdf() {
    HeldBackend backend;
    ChainTab tab(contextFor(&backend));
    tab.show();
    type(&tab, "chain-from", QStringLiteral("40"));
    type(&tab, "chain-expected", QStringLiteral("0c5a7e"));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-verify")), Qt::LeftButton);
    backend.held.last()->answer(verdictOf(true, true));
    QTRY_VERIFY(tab.shown().has_value());
    type(&tab, "chain-from", QStringLiteral("99"));

    const ChainTab::Shown& shown = *tab.shown();
    QTextDocument document;
    document.setHtml(chainDocumentHtml(shown.verdict, shown.fromSeq, shown.expectedHash,
                                       ExportedBy::of(m_session), QDateTime::currentDateTime()));
    const QString text = document.toPlainText();
    QVERIFY(text.contains(QStringLiteral("40")));
    QVERIFY(!text.contains(QStringLiteral("99")));
    QVERIFY(text.contains(QStringLiteral("MATCHES the chain")));
    QVERIFY(
        text.contains(QStringLiteral("To check this head later: Chain tab, From seq 4711, expected hash ") +
                      QString::fromLatin1(kHash)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chain-4711.pdf"));
    tab.pdfExport()->setPath(path);
    QSignalSpy finished(tab.pdfExport(), &PdfExport::finished);
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-export")), Qt::LeftButton);
    QTRY_COMPARE(finished.count(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
  }
};

QTEST_MAIN(ChainTabTest)
#include "chain_tab_test.moc"
