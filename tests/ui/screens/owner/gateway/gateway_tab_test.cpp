/*
 * Checks the gateway tab, which reads only when asked and shows the returned bodies untouched.
 * Most tests put a GatewayView into the rig, press the read button and wait for tab->view(). The
 * visible text follows in a later turn of the event loop, so comparisons of bodies wait again. The
 * last two tests use the body editor and its folding card on their own, without a tab.
 */
#include <QScrollBar>
#include <QTest>

#include "ui/controls/primary_button.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/screens/owner/gateway/gateway_tab.h"
#include "ui/screens/owner/gateway/raw_body_view.h"
#include "ui/screens/owner/gateway/raw_json.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner_tab_rig.h"

namespace pb = varnet::activation::v1;

namespace {

// Bodies are plain strings and need not be valid JSON. An unreachable gateway also gets an empty
// licences body, so passing empty status and devices yields an answer with no bodies at all.
pb::GatewayView viewWith(const std::string& status, const std::string& devices, bool reachable = true) {
  pb::GatewayView view;
  view.set_gateway_address("10.41.0.12:8443");
  view.set_reachable(reachable);
  view.set_status_json(status);
  view.set_devices_json(devices);
  view.set_licences_json(reachable ? "{}" : "");
  view.mutable_read_at()->set_seconds(1'780'000'000);
  return view;
}

// Returns the editor's text if the card has an editor, otherwise the text of its label, which is
// where the note about a missing body stands. A missing card gives "(no card)", so that a failed
// comparison names the cause.
QString bodyOf(QWidget* tab, const char* card) {
  auto* raw = tab->findChild<RawJson*>(QLatin1String(card));
  if (!raw) return QStringLiteral("(no card)");
  if (auto* view = raw->findChild<RawBodyView*>()) return view->toPlainText();
  if (auto* label = raw->findChild<StyledLabel*>()) return label->text();
  return {};
}

}  // namespace

class GatewayTabTest final : public QObject {
  Q_OBJECT

 private slots:
  void readsNothingUntilPressedThenIsBusyUntilTheAnswer() {
    OwnerTabRig rig;
    auto* tab = rig.open<GatewayTab>(makeGatewayTab);
    // Runs the event loop once, so that a read queued by opening the tab would show up in the
    // calls.
    QTest::qWait(0);
    QCOMPARE(rig.api().calls, QStringList());
    rig.api().held.insert(QStringLiteral("readGateway"));
    auto* read = tab->findChild<PrimaryButton*>(QStringLiteral("gateway-read"));
    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_COMPARE(rig.api().waiting(), 1);
    QVERIFY(read->isBusy());
    // A second press while the first read is waiting must not send another request; the count
    // stays at 1.
    QTest::mouseClick(read, Qt::LeftButton);
    QCOMPARE(rig.api().count(QStringLiteral("readGateway")), 1);
    rig.api().release();
    QTRY_VERIFY(tab->view().has_value());
    QVERIFY(!read->isBusy());
    // The answer's view is shown in a later turn than the one that keeps it.
    QTRY_VERIFY(bodyOf(tab, "gateway-devices").startsWith(QLatin1String("{\"count\":")));
  }

  // Each body tempts the view to change it: markup and entities that could be rendered, broken
  // JSON with a tab and a final newline that could be tidied, and a doctype that could switch on
  // rich text detection.
  void bodiesAreShownExactlyAsReceived_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("markup") << QByteArray("<html><b>bold</b> &amp; <a href='x'>link</a></html>");
    QTest::newRow("not json") << QByteArray("{\"devices\": [1, 2,, }\n  trailing\ttab\n");
    QTest::newRow("rich-text sniffing") << QByteArray("<!DOCTYPE html><h1>title</h1>");
  }
  void bodiesAreShownExactlyAsReceived() {
    QFETCH(QByteArray, body);
    OwnerTabRig rig;
    rig.api().gateway = viewWith(body.toStdString(), "{}");
    auto* tab = rig.open<GatewayTab>(makeGatewayTab);
    QTest::mouseClick(tab->findChild<PrimaryButton*>(QStringLiteral("gateway-read")), Qt::LeftButton);
    QTRY_VERIFY(tab->view().has_value());
    // The editor takes the body when it is first shown, in the next turn of the event loop.
    QTRY_COMPARE(bodyOf(tab, "gateway-status"), QString::fromUtf8(body));
  }

  void longSingleLineScrollsSidewaysUnwrapped() {
    OwnerTabRig rig;
    // One line of 200,000 characters without a space, so there is no place where word wrapping
    // could break it.
    rig.api().gateway = viewWith("{}", std::string(200'000, 'x'));
    auto* tab = rig.open<GatewayTab>(makeGatewayTab, {600, 700});
    QTest::mouseClick(tab->findChild<PrimaryButton*>(QStringLiteral("gateway-read")), Qt::LeftButton);
    QTRY_VERIFY(tab->view().has_value());
    auto* view = tab->findChild<RawJson*>(QStringLiteral("gateway-devices"))->findChild<RawBodyView*>();
    QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 0);
    // One block and the full length together show that the line was neither split nor cut short.
    QCOMPARE(view->blockCount(), 1);
    QCOMPARE(view->toPlainText().size(), 200'000);
    // The page itself does not widen for it.
    QVERIFY(tab->width() <= 600);
  }

  // The read itself succeeds here and reports that the gateway could not be reached. That belongs
  // in the chip and the cards; the error pane is for reads that fail.
  void unreachableGatewayIsAnAnswerWithoutBodies() {
    OwnerTabRig rig;
    rig.api().gateway = viewWith("", "", false);
    auto* tab = rig.open<GatewayTab>(makeGatewayTab);
    QTest::mouseClick(tab->findChild<PrimaryButton*>(QStringLiteral("gateway-read")), Qt::LeftButton);
    QTRY_VERIFY(tab->view().has_value());
    for (const char* card : {"gateway-status", "gateway-devices", "gateway-licences"})
      QCOMPARE(bodyOf(tab, card), QStringLiteral("(no body: gateway unreachable)"));
    auto* chip = tab->findChild<ToneChip*>(QStringLiteral("gateway-reachable"));
    QCOMPARE(chip->label(), QStringLiteral("UNREACHABLE"));
    QCOMPARE(chip->tone(), QStringLiteral("bad"));
    QVERIFY(!findShown(QStringLiteral("error-pane")));
  }

  void failedReadShowsThePaneAboveTheEarlierAnswer() {
    OwnerTabRig rig;
    rig.api().gateway = viewWith("{\"first\":1}", "{}");
    auto* tab = rig.open<GatewayTab>(makeGatewayTab);
    auto* read = tab->findChild<PrimaryButton*>(QStringLiteral("gateway-read"));
    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_VERIFY(tab->view().has_value());
    rig.api().nextFailure.insert(QStringLiteral("readGateway"), refusalOf(ApiException::kUnavailable));
    // Set up before the click so that the signal cannot be missed. It is also emitted for a failed
    // read, where view() still holds the earlier answer and gives nothing to wait for.
    QSignalSpy finished(tab, &GatewayTab::readFinished);
    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 1);
    QTRY_VERIFY(findShown(QStringLiteral("error-pane")));
    QWidget* pane = findShown(QStringLiteral("error-pane"));
    QCOMPARE(bodyOf(tab, "gateway-status"), QStringLiteral("{\"first\":1}"));
    // Both positions are mapped to the tab, as y values relative to different parents could not be
    // compared.
    QVERIFY(pane->mapTo(tab, QPoint(0, 0)).y() <
            tab->findChild<QWidget*>(QStringLiteral("gateway-view"))->mapTo(tab, QPoint(0, 0)).y());

    // Retry reads again; its answer replaces the view and the pane goes.
    rig.api().gateway = viewWith("{\"second\":2}", "{}");
    QTest::mouseClick(findShown(QStringLiteral("error-retry")), Qt::LeftButton);
    QTRY_COMPARE(bodyOf(tab, "gateway-status"), QStringLiteral("{\"second\":2}"));
    QTRY_VERIFY(!findShown(QStringLiteral("error-pane")));
  }

  // The editor lays the body out once, at its size: the text goes in at the first show. Before it,
  // the body and the height it asks for are already the body's.
  void bodyGoesIntoTheEditorWhenFirstShown() {
    const QString three = QStringLiteral("a\nb\nc");
    QString many;
    for (int i = 0; i < 40; ++i) many += QStringLiteral("line %1\n").arg(i);
    // Neither editor is shown yet. Three lines against forty give different heights, which shows
    // that the size hint comes from the body and not from the still empty editor.
    RawBodyView threeLines(three), fortyLines(many);
    QCOMPARE(threeLines.body(), three);
    QVERIFY(threeLines.toPlainText().isEmpty());
    QVERIFY(threeLines.sizeHint().height() < fortyLines.sizeHint().height());
    const int shortHeight = threeLines.sizeHint().height();
    threeLines.show();
    QCOMPARE(threeLines.toPlainText(), three);
    QCOMPARE(threeLines.body(), three);
    // The hint must not change when the text goes in, or the page would shift at the first show.
    QCOMPARE(threeLines.sizeHint().height(), shortHeight);
    // A second show must leave the text as it is, neither emptied nor inserted twice.
    threeLines.hide();
    threeLines.show();
    QCOMPARE(threeLines.toPlainText(), three);
  }

  // The card starts unfolded. The same title widget folds and unfolds it, and the editor pointer
  // stays valid throughout because folding only hides the body.
  void titleFoldsTheBodyAwayAndBack() {
    RawJson card(QStringLiteral("GET /api/admin/status"), QStringLiteral("{}"));
    card.show();
    auto* body = card.findChild<RawBodyView*>();
    QVERIFY(body->isVisible());
    QTest::mouseClick(card.findChild<QWidget*>(QStringLiteral("raw-json-toggle")), Qt::LeftButton);
    QVERIFY(!body->isVisible());
    QTest::mouseClick(card.findChild<QWidget*>(QStringLiteral("raw-json-toggle")), Qt::LeftButton);
    QVERIFY(body->isVisible());
  }
};

QTEST_MAIN(GatewayTabTest)
#include "gateway_tab_test.moc"
