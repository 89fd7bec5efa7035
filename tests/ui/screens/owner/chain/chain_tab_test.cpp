/*
 * Tests ChainTab against a HeldBackend, whose calls stay open until the test answers or fails
 * them. That gap lets a test edit the fields after sending, or answer two requests in reverse
 * order, and then check that the verdict on screen, the chain document and the exported PDF speak
 * of the inputs that were sent. The session, service mode and navigation are members shared by all
 * tests, and init signs in again before each one.
 */
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/controls/button_base.h"
#include "ui/controls/toast_host.h"
#include "ui/controls/tone_chip.h"
#include "ui/screens/held_assurance.h"
#include "ui/screens/owner/chain/chain_document.h"
#include "ui/screens/owner/chain/chain_tab.h"
#include "ui/screens/owner/exported_by.h"
#include "ui/screens/owner/pdf_dialog.h"
#include "ui/screens/owner/pdf_export.h"

namespace pb = varnet::activation::v1;

namespace {

// Starts with 0c5a, the prefix that the matching rows send. Nothing here compares the two: whether
// a hash matches is the flag given to verdictOf.
const char* const kHash = "0c5a7e19b2d84f36a1e9c07b5d2f8e4a6b3c1d9e7f0a2b4c6d8e1f3a5b7c9d02";

// Makes a backend answer. Without ok the first broken row is 17, otherwise it is 0. The head seq
// 4711 returns later in the export's file name and in its advice for checking again, and the
// request id tells two answers apart.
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

// Reads the value shown in the row named key. A missing row gives an empty string, which compares
// equal to "", so an expected "" also covers a row that is not there.
QString line(QWidget* root, const char* key) {
  QWidget* holder = root->findChild<QWidget*>(QLatin1String(key));
  return holder ? holder->findChild<QLabel*>(QStringLiteral("kv-value"))->text() : QString();
}

}  // namespace

class ChainTabTest final : public QObject {
  Q_OBJECT

 private:
  // Declared ahead of m_navigation, which takes its address, so the session is built first and
  // destroyed last.
  Session m_session;
  ServiceMode m_mode;
  ShellNavigation m_navigation{&m_session};

  // The context carries plain pointers, so each test declares its backend before the tab that is
  // given it.
  AppContext contextFor(Backend* backend) {
    return AppContext{
        .session = &m_session, .serviceMode = &m_mode, .backend = backend, .navigation = &m_navigation};
  }

  // Replaces the field's text key by key, as a user would. An empty text just leaves the field
  // cleared.
  static void type(QWidget* tab, const char* key, const QString& text) {
    auto* edit = tab->findChild<QLineEdit*>(QLatin1String(key));
    edit->clear();
    QTest::keyClicks(edit, text);
  }

 private slots:
  // Runs before every test and every data row, so each starts with dessa signed in.
  void init() { m_session.signIn(signedInAs(QStringLiteral("witness"), QStringLiteral("dessa"))); }

  // The field accepts any text and the tab decides what number it means: spaces are ignored, a
  // minus sign is kept, and text that is no 64-bit number is sent as 0.
  void fromSeqIsSentAsParsed_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("sent");
    QTest::newRow("letters count as 0") << "abc" << qint64(0);
    QTest::newRow("spaces around") << " 12 " << qint64(12);
    QTest::newRow("negative as typed") << "-3" << qint64(-3);
    QTest::newRow("empty") << "" << qint64(0);
    // This is 2^63 - 1, the last value that fits. The next row is larger by one, does not fit, and
    // so counts as 0 just like letters.
    QTest::newRow("largest 64-bit") << "9223372036854775807" << std::numeric_limits<qint64>::max();
    QTest::newRow("past 64 bits counts as 0") << "9223372036854775808" << qint64(0);
  }
  void fromSeqIsSentAsParsed() {
    QFETCH(QString, typed);
    QFETCH(qint64, sent);
    HeldBackend backend;
    ChainTab tab(contextFor(&backend));
    tab.show();
    // Showing the tab asks the backend nothing; only a request to verify does.
    QVERIFY(backend.held.calls.empty());
    type(&tab, "chain-from", typed);
    // The spaces are there to be trimmed: "ab12" is what has to arrive.
    type(&tab, "chain-expected", QStringLiteral("  ab12  "));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-verify")), Qt::LeftButton);
    QCOMPARE(int(backend.held.calls.size()), 1);
    QCOMPARE(backend.held.last()->number, sent);
    QCOMPARE(backend.held.last()->text, QStringLiteral("ab12"));
  }

  // In each row the field changes between the request and its answer. In the first, no hash was
  // sent, so there is no line even though the field now holds 0c5a; in the second, the line stays
  // although the field has been cleared.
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
    // Return in the field sends the request, just as the button does.
    QTest::keyClick(tab.findChild<QLineEdit*>(QStringLiteral("chain-expected")), Qt::Key_Return);
    // The request is still open here, so this edit must not affect how its answer is described.
    type(&tab, "chain-expected", editedTo);
    backend.held.last()->answer(verdictOf(true, matches));
    QTRY_VERIFY(tab.findChild<QWidget*>(QStringLiteral("chain-verdict")));
    QCOMPARE(line(&tab, "chain-expected-line"), shown);
    QCOMPARE(line(&tab, "chain-head-hash"), QString::fromLatin1(kHash));
    QCOMPARE(line(&tab, "chain-request"), QStringLiteral("req-chain"));
    // An ok verdict names no broken row, whatever the field holds.
    QVERIFY(!tab.findChild<QWidget*>(QStringLiteral("chain-first-broken")));
  }

  // The busy button ignores clicks but Return still sends, so two requests can be open together.
  // The newer answer must stay on screen when the older one arrives after it.
  void returnVerifiesWhileBusyAndAnOlderAnswerArrivingLastIsDropped() {
    HeldBackend backend;
    ChainTab tab(contextFor(&backend));
    tab.show();
    auto* verify = tab.findChild<ButtonBase*>(QStringLiteral("chain-verify"));
    auto* expected = tab.findChild<QLineEdit*>(QStringLiteral("chain-expected"));
    QTest::mouseClick(verify, Qt::LeftButton);
    QVERIFY(verify->isBusy());
    // A click on the busy button is dropped, so the count stays at one.
    QTest::mouseClick(verify, Qt::LeftButton);
    QCOMPARE(int(backend.held.calls.size()), 1);
    QTest::keyClick(expected, Qt::Key_Return);
    QCOMPARE(int(backend.held.calls.size()), 2);

    // The newer request gets a broken verdict and the older one an ok verdict, so a mix-up would
    // show in the chip as well as in the request id.
    backend.held.calls.at(1)->answer(verdictOf(false, false, "req-newer"));
    QTRY_COMPARE(line(&tab, "chain-request"), QStringLiteral("req-newer"));
    // The older request is still open, so one answer does not end the busy state.
    QVERIFY(verify->isBusy());
    QSignalSpy verified(&tab, &ChainTab::verified);
    backend.held.calls.at(0)->answer(verdictOf(true, false, "req-older"));
    // verified is emitted for the dropped answer too. Waiting for it proves the older answer was
    // handled before the checks that it changed nothing.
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
    // The positions compared below are meaningful only after the window has been laid out and
    // exposed.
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
    // The two widgets may have different parents, so both positions are mapped to the tab before
    // they are compared.
    QVERIFY(pane->mapTo(&tab, QPoint()).y() < verdict->mapTo(&tab, QPoint()).y());

    // Retry clears the failure and asks again.
    QTest::mouseClick(pane->findChild<QWidget*>(QStringLiteral("error-retry")), Qt::LeftButton);
    // Two clicks and the retry make three requests; the last one is left unanswered.
    QCOMPARE(int(backend.held.calls.size()), 3);
    // The pane may be deleted or merely hidden; either counts as cleared.
    QTRY_VERIFY(!tab.findChild<QWidget*>(QStringLiteral("error-pane")) ||
                !tab.findChild<QWidget*>(QStringLiteral("error-pane"))->isVisible());
  }

  // Checks the export twice, first as HTML built from the shown verdict and then as text read back
  // from the saved PDF, and finally that cancelling the dialog leaves the exporter idle.
  void theExportNamesTheInputsSentAndWritesAPdf() {
    HeldBackend backend;
    ToastHost host;
    auto* made = new ChainTab(contextFor(&backend));
    ChainTab& tab = *made;
    host.setContent(made);
    host.resize(900, 800);
    host.show();
    type(&tab, "chain-from", QStringLiteral("40"));
    type(&tab, "chain-expected", QStringLiteral("0c5a7e"));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-verify")), Qt::LeftButton);
    backend.held.last()->answer(verdictOf(true, true));
    QTRY_VERIFY(tab.shown().has_value());
    // Typed after the answer, so 99 must not turn up in the document, while 40, the value sent,
    // must.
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

    // Exports go below a temporary directory that is removed when the test ends. The path expected
    // in the toast is built from the directory handed back here.
    QTemporaryDir home;
    const QDir dir(PdfDialog::useDocumentsIn(home.path()));
    const QString path = dir.filePath(QStringLiteral("chain-4711.pdf"));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-export")), Qt::LeftButton);
    QTRY_VERIFY(PdfDialog::shown());
    PdfDialog::save(PdfDialog::shown(), QStringLiteral("chain-4711.pdf"));
    // The file is complete only once the exporter is idle, so it must not be read earlier.
    QTRY_VERIFY(!tab.pdfExport()->isBusy());
    QTRY_VERIFY(host.hasToast());
    QCOMPARE(host.currentToast()->message, QStringLiteral("Saved ") + path);
    const QStringList lines = PdfDialog::textOf(path);
    QVERIFY(!lines.isEmpty());
    QVERIFY(PdfDialog::lineHoldsWord(lines, QStringLiteral("head hash"), QString::fromLatin1(kHash)));
    QVERIFY(PdfDialog::lineHoldsWord(lines, QStringLiteral("from seq"), QStringLiteral("40")));
    const QString check = PdfDialog::paragraphOf(lines, QStringLiteral("To check this head later"));
    QVERIFY(PdfDialog::wordsOf(check).contains(QString::fromLatin1(kHash)));
    // Requires a numeric offset after the time, as in "2031-02-03 04:05:06 +01:00"; a time without
    // one does not match.
    static const QRegularExpression withOffset(
        QStringLiteral("exported at\\s+\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d"));
    QVERIFY(withOffset.match(lines.join(QLatin1Char('\n'))).hasMatch());

    // The button opens the dialog again.
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("chain-export")), Qt::LeftButton);
    QTRY_VERIFY(PdfDialog::shown());
    PdfDialog::cancel(PdfDialog::shown());
    QTRY_VERIFY(!PdfDialog::shown());
    QTRY_VERIFY(!tab.pdfExport()->isBusy());
  }

  // An ok chain that does not pass through the hash the owner holds is history rewritten: the
  // verdict's header says so beside "CHAIN OK", and so does the printed verdict.
  void aHashThatDoesNotMatchIsBadInTheVerdictsHeader_data() {
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QStringList>("chips");
    // matches is false here as well, yet no mismatch chip is expected, because without a hash sent
    // there is nothing to disagree with.
    QTest::newRow("ok, none sent") << true << "" << false << QStringList{"CHAIN OK"};
    QTest::newRow("ok, matching") << true << "0c5a" << true << QStringList{"CHAIN OK"};
    QTest::newRow("ok, not matching") << true << "ffff" << false << QStringList{"CHAIN OK", "HASH MISMATCH"};
    // The mismatch is reported whether or not the chain is ok, so both chips can be bad at once.
    QTest::newRow("broken, not matching")
        << false << "ffff" << false << QStringList{"CHAIN BROKEN", "HASH MISMATCH"};
  }
  void aHashThatDoesNotMatchIsBadInTheVerdictsHeader() {
    QFETCH(bool, ok);
    QFETCH(QString, sent);
    QFETCH(bool, matches);
    QFETCH(QStringList, chips);
    HeldBackend backend;
    ToastHost host;
    auto* tab = new ChainTab(contextFor(&backend));
    host.setContent(tab);
    host.resize(900, 800);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    type(tab, "chain-expected", sent);
    QTest::keyClick(tab->findChild<QLineEdit*>(QStringLiteral("chain-expected")), Qt::Key_Return);
    backend.held.last()->answer(verdictOf(ok, matches));
    QTRY_VERIFY(tab->findChild<QWidget*>(QStringLiteral("chain-verdict")));
    auto* section = tab->findChild<QWidget*>(QStringLiteral("chain-verdict"));
    QTRY_VERIFY(section->isVisible());

    // The comparison depends on order: the verdict chip has to come before the mismatch chip.
    // Hidden chips are left out, as the owner does not see them.
    QStringList shown;
    for (ToneChip* chip : section->findChildren<ToneChip*>())
      if (chip->isVisible()) shown.append(chip->label());
    QCOMPARE(shown, chips);
    auto* mismatch = section->findChild<ToneChip*>(QStringLiteral("chain-mismatch-chip"));
    // Without a mismatch the chip must not exist at all, which is stricter than being hidden.
    QCOMPARE(mismatch != nullptr, chips.contains(QStringLiteral("HASH MISMATCH")));
    if (mismatch) {
      QCOMPARE(mismatch->tone(), QStringLiteral("bad"));
      // Beside the verdict chip, on the header's line.
      auto* verdict = section->findChild<ToneChip*>(QStringLiteral("chain-verdict-chip"));
      // Both rectangles are in the section's coordinates, so their vertical centres can be
      // compared; two pixels of difference are allowed for chips of unequal height.
      const QRect a(verdict->mapTo(section, QPoint()), verdict->size());
      const QRect b(mismatch->mapTo(section, QPoint()), mismatch->size());
      QVERIFY(qAbs(a.center().y() - b.center().y()) <= 2);
    }
    if (!sent.isEmpty())
      QCOMPARE(line(tab, "chain-expected-line"),
               matches ? QStringLiteral("MATCHES the chain")
                       : QStringLiteral("DOES NOT MATCH — the row at that seq is not the one you hold"));

    const ChainTab::Shown& held = *tab->shown();
    QTextDocument document;
    document.setHtml(chainDocumentHtml(held.verdict, held.fromSeq, held.expectedHash,
                                       ExportedBy::of(m_session), QDateTime::currentDateTime()));
    // The printed verdict must carry the warning in exactly the rows where the header does, so
    // paper and screen cannot disagree.
    QCOMPARE(document.toPlainText().contains(QStringLiteral("HASH MISMATCH")),
             chips.contains(QStringLiteral("HASH MISMATCH")));
  }
};

QTEST_MAIN(ChainTabTest)
#include "chain_tab_test.moc"
