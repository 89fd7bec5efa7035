/*
 * Checks the credentials tab from the outside: which list requests it sends, how it draws rows,
 * and whether a narrow window still reaches its last column. A test scripts the rig's API first
 * and opens the tab second, because opening is what sends the first request. It then waits until
 * the loader has content and looks the table up by object name. Reloading discards the table, so a
 * table pointer is good only until the next fetch.
 */
#include <QScrollBar>
#include <QTest>

#include "ui/controls/app_colors.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/pill_toggle.h"
#include "ui/controls/simple_table.h"
#include "ui/controls/styled_label.h"
#include "ui/controls/tone_chip.h"
#include "ui/screens/common/loader.h"
#include "ui/screens/owner/credentials/credentials_tab.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner_tab_rig.h"

namespace pb = varnet::activation::v1;

namespace {

// Column positions as passed to SimpleTable::cell(row, column). The order must follow the tab's
// columns; kFrom is the last one, which the narrow window test relies on.
enum Column { kSubject, kRole, kOwner, kStatus, kIssued, kExpires, kLastUsed, kFrom };

google::protobuf::Timestamp at(const QDateTime& time) {
  google::protobuf::Timestamp ts;
  ts.set_seconds(time.toSecsSinceEpoch());
  return ts;
}

// Builds a credential issued 100 days ago. The expiry is relative to now, so a negative value lies
// in the past (-3600 is an hour ago) and nullopt leaves the field unset, which differs from an
// expiry of zero seconds. The time of last use is not set although an address is, and the "never"
// check depends on that.
pb::Credential credential(const QString& subject, const char* role, const char* status,
                          std::optional<qint64> expiresInSeconds) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  pb::Credential c;
  c.set_subject(subject.toStdString());
  c.set_role(role);
  c.set_owner("the test");
  c.set_status(status);
  *c.mutable_issued_at() = at(now.addDays(-100));
  if (expiresInSeconds) *c.mutable_expires_at() = at(now.addSecs(*expiresInSeconds));
  c.set_last_used_from("10.0.0.1");
  return c;
}

ToneChip* chipIn(QWidget* cell) {
  return cell->findChild<ToneChip*>();
}

// Compares against the danger colour of the cell's own AppColors rather than a fixed value, so the
// check holds whichever palette is in force.
bool drawnRed(QWidget* cell) {
  return cell->palette().color(QPalette::WindowText) == AppColors::of(cell).danger;
}

}  // namespace

class CredentialsTabTest final : public QObject {
  Q_OBJECT

 private slots:
  void includeRevokedIsOnAtStartAndTogglingRefetchesFromScratch() {
    OwnerTabRig rig;
    auto* tab = rig.open<CredentialsTab>(makeCredentialsTab);
    QTRY_VERIFY(tab->loader()->content());
    // Exactly one entry: opening the tab sends a single request, with revoked credentials
    // included.
    QCOMPARE(rig.api().includeRevokedSent, QList<bool>{true});
    auto* table = tab->findChild<SimpleTable*>(QStringLiteral("credentials-table"));
    // Takes the table as an argument because the one found now does not survive the toggle.
    const auto statuses = [](SimpleTable* t) {
      QStringList out;
      for (int row = 0; row < t->rowCount(); ++row) out.append(chipIn(t->cell(row, kStatus))->label());
      return out;
    };
    QVERIFY(statuses(table).contains(QStringLiteral("revoked")));

    // Holds back the second answer so that the state between request and answer can be examined;
    // release() below lets it through.
    rig.api().held.insert(QStringLiteral("listCredentials"));
    auto* toggle = tab->findChild<PillToggle*>(QStringLiteral("credentials-include-revoked"));
    QVERIFY(toggle->isSelected());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!toggle->isSelected());
    // Compared without waiting: the click itself must send the request with the new flag.
    QCOMPARE(rig.api().includeRevokedSent, (QList<bool>{true, false}));
    // From scratch: the earlier table is gone while the new list loads.
    QVERIFY(!tab->loader()->content());
    QVERIFY(!tab->findChild<SimpleTable*>(QStringLiteral("credentials-table")));
    rig.api().release();
    QTRY_VERIFY(tab->loader()->content());
    // Looked up again, since the earlier pointer now refers to a destroyed table.
    table = tab->findChild<SimpleTable*>(QStringLiteral("credentials-table"));
    QVERIFY(!statuses(table).contains(QStringLiteral("revoked")));
    // Without this an empty table would satisfy the check above.
    QVERIFY(statuses(table).size() > 0);
  }

  // The rows bracket the point where an expiry turns red: 13 days ahead is red and 15 is not. A
  // date already past stays red, and a missing one must not be treated as expired.
  void expiry_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("expiresIn");
    QTest::addColumn<bool>("red");
    QTest::newRow("13 days ahead") << true << qint64(13 * 86400) << true;
    QTest::newRow("15 days ahead") << true << qint64(15 * 86400) << false;
    QTest::newRow("expired") << true << qint64(-3600) << true;
    QTest::newRow("absent") << false << qint64(0) << false;
  }
  void expiry() {
    QFETCH(bool, present);
    QFETCH(qint64, expiresIn);
    QFETCH(bool, red);
    OwnerTabRig rig;
    pb::ListCredentialsResponse answer;
    *answer.add_credentials() = credential(QStringLiteral("anvik"), "agent", "active",
                                           present ? std::optional<qint64>(expiresIn) : std::nullopt);
    // Replaces the rig's default answer before the tab opens, leaving one credential whose cell is
    // in row 0.
    rig.api().credentials = answer;
    auto* tab = rig.open<CredentialsTab>(makeCredentialsTab);
    QTRY_VERIFY(tab->loader()->content());
    auto* table = tab->findChild<SimpleTable*>(QStringLiteral("credentials-table"));
    auto* cell = qobject_cast<StyledLabel*>(table->cell(0, kExpires));
    QVERIFY(cell);
    QCOMPARE(drawnRed(cell), red);
    // A missing expiry is shown as a dash, not as a blank or an epoch date.
    if (!present) QCOMPARE(cell->text(), QStringLiteral("—"));
  }

  // Row 0 is an active application and row 1 a revoked agent, so the two rows differ in both
  // chips: warn and good against neutral and bad.
  void rowsShowRoleStatusAndNeverUsed() {
    OwnerTabRig rig;
    pb::ListCredentialsResponse answer;
    *answer.add_credentials() =
        credential(QStringLiteral("<b>console</b>"), "application", "active", 90 * 86400);
    *answer.add_credentials() = credential(QStringLiteral("anvik"), "agent", "revoked", -86400);
    rig.api().credentials = answer;
    auto* tab = rig.open<CredentialsTab>(makeCredentialsTab);
    QTRY_VERIFY(tab->loader()->content());
    auto* table = tab->findChild<SimpleTable*>(QStringLiteral("credentials-table"));
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(chipIn(table->cell(0, kRole))->tone(), QStringLiteral("warn"));
    QCOMPARE(chipIn(table->cell(1, kRole))->tone(), QStringLiteral("neutral"));
    QCOMPARE(chipIn(table->cell(0, kStatus))->tone(), QStringLiteral("good"));
    QCOMPARE(chipIn(table->cell(1, kStatus))->tone(), QStringLiteral("bad"));
    // credential() gives an address of last use but no time, and the time alone decides that the
    // cell reads "never".
    auto* lastUsed = qobject_cast<QLabel*>(table->cell(0, kLastUsed));
    QCOMPARE(lastUsed->text(), QStringLiteral("never"));
    auto* subject = qobject_cast<QLabel*>(table->cell(0, kSubject));
    QCOMPARE(subject->text(), QStringLiteral("<b>console</b>"));
    // text() returns the source string even when a label renders it as markup, so the format has
    // to be checked too to prove that the tags are drawn literally.
    QCOMPARE(subject->textFormat(), Qt::PlainText);
  }

  // In a window as narrow as the console allows, the table is wider than the page and its foot is
  // below the page's fold: a scroll bar for its columns stays in sight, and the keys scroll them too.
  void everyColumnIsReachableInANarrowWindow_data() {
    QTest::addColumn<bool>("byKeys");
    QTest::newRow("by the pointer") << false;
    QTest::newRow("by keys") << true;
  }
  void everyColumnIsReachableInANarrowWindow() {
    QFETCH(bool, byKeys);
    OwnerTabRig rig;
    pb::ListCredentialsResponse answer;
    // Fourteen rows with long subjects make the table overflow a 400 by 600 window in both
    // directions.
    for (int i = 0; i < 14; ++i)
      *answer.add_credentials() =
          credential(QStringLiteral("reader-%1@demo-a").arg(i), "agent", "active", 90 * 86400);
    rig.api().credentials = answer;
    auto* tab = rig.open<CredentialsTab>(makeCredentialsTab, {400, 600});
    QVERIFY(QTest::qWaitForWindowExposed(&rig.host));
    QTRY_VERIFY(tab->loader()->content());
    auto* table = tab->findChild<SimpleTable*>(QStringLiteral("credentials-table"));
    auto* page = tab->findChild<PageScroll*>();
    // Both overflows are preconditions. If everything fitted, the checks below would pass or fail
    // for the wrong reason.
    QTRY_VERIFY(page->verticalScrollBar()->maximum() > 0 && table->horizontalScrollBar()->maximum() > 0);
    // isVisible() stays true for a widget that is merely scrolled away, so its rectangle is also
    // mapped into the page's viewport and must lie wholly inside it.
    const auto inSight = [page](const QWidget* widget) {
      const QRect place(widget->mapTo(page->viewport(), QPoint(0, 0)), widget->size());
      return widget->isVisible() && page->viewport()->rect().contains(place);
    };
    QWidget* lastColumn = table->cell(0, kFrom);
    QVERIFY(!inSight(lastColumn));
    // The table's own bar holds the scroll position for both variants, whether the keys or another
    // bar move it.
    QScrollBar* own = table->horizontalScrollBar();
    const auto atTheEnd = [own] { return own->value() == own->maximum(); };

    if (byKeys) {
      auto* toggle = tab->findChild<PillToggle*>(QStringLiteral("credentials-include-revoked"));
      // Focus starts on the toggle so that one Tab press shows the table is next in the focus
      // order and can be reached without a pointer.
      toggle->setFocus(Qt::TabFocusReason);
      QTest::keyClick(toggle, Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget(), table);
      // The limit of 200 presses ends the loop if the keys do not scroll; the check after the
      // branches then fails instead of hanging.
      for (int i = 0; i < 200 && !atTheEnd(); ++i) QTest::keyClick(table, Qt::Key_Right);
    } else {
      QScrollBar* bar = nullptr;
      // The table's own bar is at its foot, below the fold, so requiring the bar to be in sight
      // picks the pinned one.
      for (QScrollBar* candidate : table->findChildren<QScrollBar*>())
        if (candidate->orientation() == Qt::Horizontal && inSight(candidate)) bar = candidate;
      QVERIFY2(bar, "no scroll bar for the columns in sight");
      // Presses on the groove to the right of the handle, a page at a time.
      for (int i = 0; i < 100 && !atTheEnd(); ++i)
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
    }
    QVERIFY(atTheEnd());
    QVERIFY(inSight(lastColumn));

    // With the table's foot in sight, its own bar serves and the pinned one goes.
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    QTRY_VERIFY(inSight(own));
    QVERIFY(!table->findChild<QScrollBar*>(QStringLiteral("table-pinned-scroll"))->isVisible());
  }

  void failureBeforeAnythingShowsThePaneWithRetry() {
    OwnerTabRig rig;
    // The failure is used up by the first request, so the retry gets the ordinary answer.
    rig.api().nextFailure.insert(QStringLiteral("listCredentials"), refusalOf(ApiException::kUnavailable));
    auto* tab = rig.open<CredentialsTab>(makeCredentialsTab);
    QTRY_VERIFY(findShown(QStringLiteral("error-pane")));
    QTest::mouseClick(findShown(QStringLiteral("error-retry")), Qt::LeftButton);
    QTRY_VERIFY(tab->loader()->content());
    // The failed request counts as well, and the retry repeats it with the same flag.
    QCOMPARE(rig.api().includeRevokedSent, (QList<bool>{true, true}));
  }
};

QTEST_MAIN(CredentialsTabTest)
#include "credentials_tab_test.moc"
