/*
 * Checks the daily digest from request to screen and on to the exported PDF. HeldBackend keeps
 * each request open until the test answers it, so a test decides when an answer arrives and in
 * which order. The tab asks for a digest as soon as it is constructed, which is why held.last() is
 * usable straight away. The tests share one session and one service mode, reset before each run.
 * Export tests go through the real save dialog in a temporary folder and read the written file
 * back.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "core/service_mode.h"
#include "core/session.h"
#include "core/shell_navigation.h"
#include "ui/controls/disclosure.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/lazy_column.h"
#include "ui/controls/pressable.h"
#include "ui/controls/simple_table.h"
#include "ui/controls/toast_host.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/held_assurance.h"
#include "ui/screens/owner/digest/digest_document.h"
#include "ui/screens/owner/digest/digest_tab.h"
#include "ui/screens/owner/digest/digest_view.h"
#include "ui/screens/owner/digest/operator_section.h"
#include "ui/screens/owner/exported_by.h"
#include "ui/screens/owner/pdf_dialog.h"
#include "ui/screens/owner/pdf_export.h"

namespace pb = varnet::activation::v1;

namespace {

// Compared in full wherever it appears, so a shortened or elided hash fails on screen and in the
// export.
const char* const kHash = "9f2c4be1d07a35e8c6b1f04d2a9e7c3b5d8f1a6e0b4c7d2f9a3e6b1c8d5f0a27";

google::protobuf::Timestamp at(qint64 seconds) {
  google::protobuf::Timestamp ts;
  ts.set_seconds(seconds);
  return ts;
}

// The smallest digest the tests start from: an intact chain, a reachable service, no operators, no
// credential changes and not frozen. Tests add what they need. Sequence 4711 and kHash come back
// in the export's instruction for checking the head.
pb::Digest sampleDigest() {
  pb::Digest digest;
  digest.set_date("2026-12-15");
  digest.mutable_meta()->set_request_id("req-digest");
  *digest.mutable_meta()->mutable_served_at() = at(1781500000);
  digest.mutable_chain()->set_seq(4711);
  digest.mutable_chain()->set_hash(kHash);
  *digest.mutable_chain()->mutable_at() = at(1781400000);
  digest.mutable_chain_verdict()->set_ok(true);
  digest.mutable_chain_verdict()->set_detail("every hash matches");
  digest.set_service_reachable(true);
  return digest;
}

// The named widget may be the label itself or a holder with the value in a child called
// "kv-value". Returns null when neither is found, so a caller that dereferences the result needs
// the key to be present.
QLabel* labelIn(QWidget* root, const char* key) {
  QWidget* holder = root->findChild<QWidget*>(QLatin1String(key));
  if (!holder) return nullptr;
  if (auto* label = qobject_cast<QLabel*>(holder)) return label;
  return holder->findChild<QLabel*>(QStringLiteral("kv-value"));
}

// Matches a label's whole text, not a part of it, and compares the source string, so markup counts
// as written. Hidden labels match too.
bool showsText(QWidget* root, const QString& text) {
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->text() == text) return true;
  return false;
}

}  // namespace

// Holds the session, mode and navigation that the tabs borrow by pointer. They are members rather
// than locals so that they outlive the tabs built inside a test.
class DigestTabTest final : public QObject {
  Q_OBJECT

 private:
  Session m_session;
  ServiceMode m_mode;
  // Declared after m_session because it takes that object's address; members are destroyed in
  // reverse order, so the session outlives it.
  ShellNavigation m_navigation{&m_session};

  AppContext contextFor(Backend* backend) {
    return AppContext{
        .session = &m_session, .serviceMode = &m_mode, .backend = backend, .navigation = &m_navigation};
  }

 private slots:
  // Qt Test calls this before each test function and each data row. A test may leave the shared
  // mode frozen, and this keeps that from reaching the next one. The name "cadmo" is looked for
  // later in the exported document.
  void init() {
    m_mode.setFrozen(false);
    m_session.signIn(signedInAs(QStringLiteral("auditor"), QStringLiteral("cadmo")));
  }

  // One row per rule for highlighting. The labels are also the lookup keys, so the two leading
  // spaces that set packages apart from states have to match exactly.
  void countRows_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("equal active") << "active" << false;
    QTest::newRow("differing suspended") << "suspended" << true;
    QTest::newRow("removed differs, never highlighted") << "removed (service only)" << false;
    QTest::newRow("revoked differs, never highlighted") << "revoked (service only)" << false;
    QTest::newRow("package only at the gateway") << "  base.gw" << true;
    QTest::newRow("package counted alike") << "  addon.sports" << false;
  }
  void countRows() {
    QFETCH(QString, label);
    QFETCH(bool, highlighted);
    // Active is 5 on both sides and suspended is 2 against 1. Removed and revoked are set only for
    // the service, so they differ from the gateway's zeros and still must not be highlighted.
    // Package "base.gw" exists only at the gateway, which gives 0 against 7.
    pb::OperatorDigest op;
    op.mutable_service_counts()->set_active(5);
    op.mutable_gateway_counts()->set_active(5);
    op.mutable_service_counts()->set_suspended(2);
    op.mutable_gateway_counts()->set_suspended(1);
    op.mutable_service_counts()->set_removed(3);
    op.mutable_service_counts()->set_revoked(4);
    (*op.mutable_service_counts()->mutable_per_package())["addon.sports"] = 2;
    (*op.mutable_gateway_counts()->mutable_per_package())["addon.sports"] = 2;
    (*op.mutable_gateway_counts()->mutable_per_package())["base.gw"] = 7;

    // The leading :: is needed: inside the class the plain name finds this test method, which
    // hides the free function.
    const QList<CountRow> rows = ::countRows(op);
    QStringList labels;
    for (const CountRow& row : rows) labels.append(row.label);
    // Fixes the order as well as the content. "dormant" is listed although neither side set it,
    // and packages from both sides are merged into one sorted run after the states.
    QCOMPARE(labels, QStringList({"active", "suspended", "dormant", "removed (service only)",
                                  "revoked (service only)", "  addon.sports", "  base.gw"}));

    OperatorSection section(op);
    auto* table = section.findChild<SimpleTable*>(QStringLiteral("digest-counts"));
    // Rows of the table follow countRows(), so an index into the labels is also a table row.
    // indexOf gives -1 for an unknown label, which the next check catches.
    const int row = int(labels.indexOf(label));
    QVERIFY(row >= 0);
    auto* service = qobject_cast<QLabel*>(table->cell(row, 1));
    auto* gateway = qobject_cast<QLabel*>(table->cell(row, 2));
    QVERIFY(service && gateway);
    if (label == QStringLiteral("  base.gw")) {
      QCOMPARE(service->text(), QStringLiteral("0"));
      QCOMPARE(gateway->text(), QStringLiteral("7"));
    }
    QCOMPARE(service->font().weight() == QFont::Bold, highlighted);
    QCOMPARE(gateway->font().weight() == QFont::Bold, highlighted);
    // Column 3 carries the marker. Its name and its type are both checked, so a difference is
    // signalled by an icon and not by bold type alone.
    QCOMPARE(table->cell(row, 3)->objectName(),
             highlighted ? QStringLiteral("count-differs") : QStringLiteral("count-same"));
    QCOMPARE(qobject_cast<IconView*>(table->cell(row, 3)) != nullptr, highlighted);
  }

  void aDigestWithoutOperatorsShowsTheRest() {
    HeldBackend backend;
    DigestTab tab(contextFor(&backend));
    pb::Digest digest = sampleDigest();
    // Answers the request made by the constructor; no button has been pressed.
    backend.held.last()->answer(digest);
    QTRY_VERIFY(tab.findChild<DigestView*>());
    QVERIFY(!tab.findChild<OperatorSection*>());
    QCOMPARE(tab.findChild<ToneChip*>(QStringLiteral("digest-chip-date"))->label(),
             QStringLiteral("digest 2026-12-15"));
    QCOMPARE(tab.findChild<ToneChip*>(QStringLiteral("digest-chip-request"))->label(),
             QStringLiteral("request req-digest"));
    QCOMPARE(labelIn(&tab, "digest-head-hash")->text(), QString::fromLatin1(kHash));
    // The sample's verdict is ok, so no row for a first broken entry may appear.
    QVERIFY(!tab.findChild<QWidget*>(QStringLiteral("digest-first-broken")));
    QVERIFY(showsText(&tab,
                      QStringLiteral("Compare this hash with the one printed in yesterday's digest (D23). If "
                                     "they differ, history was rewritten.")));
    QVERIFY(showsText(&tab, QStringLiteral("None today.")));
    QVERIFY(tab.findChild<QWidget*>(QStringLiteral("release-view")));
  }

  void emptyListsAndEntriesWithoutReasonOrTime() {
    HeldBackend backend;
    DigestTab tab(contextFor(&backend));
    tab.resize(900, 900);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    pb::Digest digest = sampleDigest();
    // The first operator has nothing to report, which brings out the texts for empty lists. The
    // second has an action without a reason and an anomaly without a time.
    pb::OperatorDigest* quiet = digest.add_operators();
    quiet->set_operator_id("demo-a");
    quiet->set_operator_name("<b>Demo A</b>");
    pb::OperatorDigest* busy = digest.add_operators();
    busy->set_operator_id("demo-b");
    pb::JournalEntry* entry = busy->add_actions();
    entry->set_seq(12);
    entry->set_action("device.suspend");
    entry->set_remote_addr("10.0.0.7");
    *entry->mutable_at() = at(1781400000);
    pb::Anomaly* anomaly = busy->add_anomalies();
    anomaly->set_kind("orphan");
    anomaly->set_detail("seen only at the gateway");
    // No time is set on the change, so its line must end in a dash rather than in the epoch.
    pb::CredentialChange* change = digest.add_credential_changes();
    change->set_change("revoked");
    change->set_by("dessa");
    backend.held.last()->answer(digest);
    QTRY_VERIFY(tab.findChild<DigestView*>());

    for (const char* text :
         {"None: the gateway agrees with the service.", "No journaled action today.", "None."})
      QVERIFY2(showsText(&tab, QString::fromUtf8(text)), text);
    QVERIFY(showsText(&tab, QStringLiteral("Demo A</b> (demo-a)").prepend(QStringLiteral("<b>"))));
    // Finding the tags in text() does not show how they are drawn. Each label starting with the
    // markup must also be in plain text format.
    for (QLabel* label : tab.findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("<b>"))) QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(showsText(&tab, QStringLiteral("seen only at the gateway · —")));
    QVERIFY(showsText(&tab, QStringLiteral("by dessa at —")));

    auto* disclosure = tab.findChild<Disclosure*>(QStringLiteral("journal-entry"));
    QVERIFY(disclosure && !disclosure->isOpen());
    // The tile has no height until it has been laid out, and a click sent before that could miss
    // it.
    QTRY_VERIFY(disclosure->tile()->height() > 0);
    QTest::mouseClick(disclosure->tile(), Qt::LeftButton);
    QVERIFY(disclosure->isOpen());
    auto* body = disclosure->findChild<QLabel*>(QStringLiteral("journal-entry-body"));
    QVERIFY(body);
    // The entry has no reason, so the body starts directly with the time and leaves no empty part
    // or stray separator.
    QCOMPARE(body->text(), fmtTs(at(1781400000)) + QStringLiteral(" · from 10.0.0.7"));
  }

  // The frozen flag of an answer is applied when the answer arrives, not whenever the view is
  // drawn. Otherwise a redraw of an old digest would undo an unfreeze made since.
  void aFrozenDigestSetsTheFlagOnceAndALaterUnfreezeStays() {
    HeldBackend backend;
    DigestTab tab(contextFor(&backend));
    tab.resize(900, 700);
    tab.show();
    pb::Digest digest = sampleDigest();
    digest.set_frozen(true);
    backend.held.last()->answer(digest);
    QTRY_VERIFY(m_mode.frozen());
    QCOMPARE(tab.findChild<ToneChip*>(QStringLiteral("digest-chip-mode"))->label(), QStringLiteral("FROZEN"));
    // An unfreeze approved elsewhere; the digest on show is redrawn, hidden and shown again.
    m_mode.setFrozen(false);
    tab.hide();
    tab.resize(400, 600);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // Lets pending layout and paint work run first, so a flag set again by a late redraw would be
    // seen by the check.
    QCoreApplication::processEvents();
    QVERIFY(!m_mode.frozen());
  }

  // Three requests are left open at once: the one from construction, one sent by Return and one by
  // the button. They are then answered newest first.
  void theDateIsSentTrimmedAndAnOlderAnswerArrivingLastIsDropped() {
    HeldBackend backend;
    DigestTab tab(contextFor(&backend));
    tab.resize(900, 700);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    // An empty date is what the tab sends for its first request.
    QCOMPARE(backend.held.last()->text, QString());
    HeldCall* today = backend.held.last();
    auto* date = tab.findChild<QLineEdit*>(QStringLiteral("digest-date"));
    QTest::keyClicks(date, QStringLiteral("  2026-12-01 "));
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(int(backend.held.calls.size()), 2);
    QCOMPARE(backend.held.last()->text, QStringLiteral("2026-12-01"));
    HeldCall* first = backend.held.last();
    date->clear();
    // The tab passes the text on as typed, without judging whether it is a date; only the
    // surrounding spaces are trimmed, as the request before shows.
    QTest::keyClicks(date, QStringLiteral("not a date"));
    QTest::mouseClick(tab.findChild<QWidget*>(QStringLiteral("digest-load")), Qt::LeftButton);
    QCOMPARE(backend.held.last()->text, QStringLiteral("not a date"));

    pb::Digest answer = sampleDigest();
    answer.set_date("not a date");
    // The newest request is answered first. The two answers after it belong to requests that have
    // been overtaken and must change nothing.
    backend.held.last()->answer(answer);
    QTRY_VERIFY(tab.findChild<DigestView*>());
    answer.set_date("2026-12-01");
    first->answer(answer);
    answer.set_date("today");
    today->answer(answer);
    // Gives a wrongly accepted answer the chance to redraw the view before the count and the date
    // are checked.
    QCoreApplication::processEvents();
    QCOMPARE(tab.findChildren<DigestView*>().size(), 1);
    QCOMPARE(tab.findChild<ToneChip*>(QStringLiteral("digest-chip-date"))->label(),
             QStringLiteral("digest not a date"));
  }

  void actionsAreMadeAsTheyComeIntoView() {
    HeldBackend backend;
    DigestTab tab(contextFor(&backend));
    tab.resize(900, 700);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    pb::Digest digest = sampleDigest();
    pb::OperatorDigest* op = digest.add_operators();
    for (int i = 0; i < 2000; ++i) {
      pb::JournalEntry* entry = op->add_actions();
      entry->set_seq(i);
      entry->set_action("device.activate");
    }
    backend.held.last()->answer(digest);
    QTRY_VERIFY(tab.findChild<LazyColumn*>());
    auto* list = tab.findChild<LazyColumn*>();
    QCOMPARE(list->count(), 2000);
    // The list knows its full length of 2000 but has made only the entries near the view. The
    // bound is loose on purpose, since the number depends on window and row height.
    QVERIFY(list->madeCount() < 200);
    const int before = list->madeCount();
    auto* scroll = tab.findChild<QScrollArea*>();
    // Making entries can change the height of the content, so the maximum is read afresh in each
    // pass. Stops as soon as something new is made, or after 20 passes of 10 ms.
    for (int i = 0; i < 20 && list->madeCount() == before; ++i) {
      scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
      QTest::qWait(10);
    }
    QVERIFY(list->madeCount() > before);
  }

  void theExportedDigestHoldsTheWholeHashAndTheWayToCheckIt() {
    const pb::Digest digest = sampleDigest();
    // A fixed moment with an offset, so the test can tell whether the export keeps +01:00 instead
    // of dropping it.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-16T19:30:05+01:00"), Qt::ISODate);
    // Rendering the HTML and reading it back as plain text checks what a reader sees, independent
    // of tags and escaping.
    QTextDocument document;
    document.setHtml(digestDocumentHtml(digest, ExportedBy::of(m_session), now));
    const QString text = document.toPlainText();
    QVERIFY(text.contains(QString::fromLatin1(kHash)));
    QVERIFY(text.contains(fmtTs(digest.chain().at())));
    QVERIFY(text.contains(QStringLiteral("cadmo")));
    QVERIFY(text.contains(QStringLiteral("req-digest")));
    QVERIFY(text.contains(exportTime(now)));
    QVERIFY(exportTime(now).endsWith(QStringLiteral("+01:00")));
    QVERIFY(
        text.contains(QStringLiteral("To check this head later: Chain tab, From seq 4711, expected hash ") +
                      QString::fromLatin1(kHash) + QLatin1Char('.')));
  }

  // The export through its button and the save dialog, answered with keys: every way the dialog
  // ends leaves the button able to open it again.
  void exportThroughTheSaveDialog_data() {
    // "name" is relative to the documents folder, "toast" is the start of the expected message,
    // with an empty one meaning that no toast may appear, and "written" says whether the file must
    // exist afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("written");
    QTest::newRow("saved") << "digest-2026-12-15.pdf" << false << "Saved " << true;
    // A folder nobody may write in, root included: the folder is a regular file.
    QTest::newRow("folder not writable")
        << "plain-file/digest.pdf" << false << "Could not export the PDF: " << false;
    QTest::newRow("cancelled") << "digest-2026-12-15.pdf" << true << "" << false;
  }
  void exportThroughTheSaveDialog() {
    QFETCH(QString, name);
    QFETCH(bool, cancel);
    QFETCH(QString, toast);
    QFETCH(bool, written);
    QTemporaryDir home;
    const QDir dir(PdfDialog::useDocumentsIn(home.path()));
    // Creates the regular file that the second data row uses as if it were a folder. It is present
    // in the other rows too, so the folder listing below has to expect it.
    QFile plain(dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    HeldBackend backend;
    ToastHost host;
    auto* tab = new DigestTab(contextFor(&backend));
    host.setContent(tab);
    host.resize(900, 700);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto* button = tab->findChild<QWidget*>(QStringLiteral("digest-export"));
    // There is nothing to export until a digest has been answered.
    QVERIFY(!button->isEnabled());
    backend.held.last()->answer(sampleDigest());
    QTRY_VERIFY(button->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(PdfDialog::shown());
    QCOMPARE(PdfDialog::shown()->directory(), dir);
    const QString path = dir.filePath(name);
    if (cancel)
      PdfDialog::cancel(PdfDialog::shown());
    else
      PdfDialog::save(PdfDialog::shown(), name);
    QTRY_VERIFY(!PdfDialog::shown());
    // The dialog closes before the export is finished, so the file and the toast are examined only
    // after the export is no longer busy.
    QTRY_VERIFY(!tab->pdfExport()->isBusy());
    if (toast.isEmpty()) {
      QVERIFY(!host.hasToast());
    } else {
      QTRY_VERIFY(host.hasToast());
      QVERIFY2(host.currentToast()->message.startsWith(toast), qPrintable(host.currentToast()->message));
      QCOMPARE(host.currentToast()->error, !written);
    }
    QCOMPARE(QFile::exists(path), written);
    // Nothing else was left behind, not even a half-written file.
    const QStringList expected = written ? QStringList({name, QStringLiteral("plain-file")})
                                         : QStringList({QStringLiteral("plain-file")});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name), expected);

    if (written) {
      // Reads the text back out of the PDF, which shows that the hash and the instruction survived
      // rendering and page layout.
      const QStringList lines = PdfDialog::textOf(path);
      QVERIFY(!lines.isEmpty());
      QVERIFY(PdfDialog::lineHoldsWord(lines, QStringLiteral("head hash"), QString::fromLatin1(kHash)));
      const QString check = PdfDialog::paragraphOf(lines, QStringLiteral("To check this head later"));
      QVERIFY2(check.startsWith(QStringLiteral("To check this head later: Chain tab, From seq 4711, expected "
                                               "hash")),
               qPrintable(check));
      QVERIFY(PdfDialog::wordsOf(check).contains(QString::fromLatin1(kHash)));
      // The lines are joined with newlines and \s+ accepts one, so the time may wrap onto the line
      // after "exported at".
      static const QRegularExpression withOffset(
          QStringLiteral("exported at\\s+\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d\\d:\\d\\d"));
      QVERIFY(withOffset.match(lines.join(QLatin1Char('\n'))).hasMatch());
    }

    // However the last one ended, the button opens the dialog again.
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(PdfDialog::shown());
    PdfDialog::cancel(PdfDialog::shown());
    QTRY_VERIFY(!PdfDialog::shown());
  }

  // Leaving the console while the save dialog is open takes the dialog with it and writes nothing.
  void leavingWhileTheSaveDialogIsOpenEndsTheExportQuietly() {
    QTemporaryDir home;
    const QDir dir(PdfDialog::useDocumentsIn(home.path()));
    HeldBackend backend;
    ToastHost host;
    // The test deletes the tab itself while the host is still alive; the QPointer turns null at
    // that point instead of dangling.
    QPointer<DigestTab> tab = new DigestTab(contextFor(&backend));
    host.setContent(tab);
    host.resize(900, 700);
    host.show();
    backend.held.last()->answer(sampleDigest());
    auto* button = tab->findChild<QWidget*>(QStringLiteral("digest-export"));
    QTRY_VERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(PdfDialog::shown());
    delete tab.data();
    // Checked without waiting: the dialog must go together with the tab, not in some later turn of
    // the event loop.
    QVERIFY(!PdfDialog::shown());
    // The wait's end arrives through the event queue.
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions alone, so they are delivered explicitly before
    // looking for late effects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!host.hasToast());
    QCOMPARE(dir.entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
  }
};

QTEST_MAIN(DigestTabTest)
#include "digest_tab_test.moc"
