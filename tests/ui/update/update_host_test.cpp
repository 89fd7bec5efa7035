/*
 * Lays an UpdateHost over a small form and checks the card and the blocking screen it shows as the
 * updater changes. init() makes the stage, the window and the form; start() takes an updater from
 * the stage, wraps the form in the host and shows the window, and must come before run(), which
 * uses that updater. run() plays one Step by setting what the stage's store serves and asking for
 * a check, or by acting on the updater directly. Results are read from visible labels and buttons
 * by object name, and from the stage's counts of requests and quits.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "ui/update/update_blocking.h"
#include "ui/update/update_button.h"
#include "ui/update/update_card.h"
#include "ui/update/update_host.h"
#include "ui/update/update_menu_items.h"
#include "ui/update/update_notes.h"
#include "ui/update/update_stage.h"
#include "update/server_signals.h"
#include "update/test_zip.h"
#include "update/wait_for.h"

namespace {

// What the test does to the updater, in order, before it looks at the layer.
enum class Step {
  Offer,         // the store offers 1.1.0; the operator checks
  UpToDate,      // the store has nothing for this program; the operator checks
  Failing,       // the store answers 500; the operator checks
  Later,         // the operator presses "Later"
  CheckHanging,  // the store never answers; the operator checks
  Refused,       // a service refuses this build
};

// The message is percent-encoded: "%3A%20" is the colon and space after the marker, and what
// follows is the reason the blocking screen shows, "This build is withdrawn."
const ServerSignals kRefusal = ServerSignals::fromMetadata(
    {{"grpc-status", "9"}, {"grpc-message", "app-update-required%3A%20This%20build%20is%20withdrawn."}});

// Counts the work a widget is given: paints, and re-stacking or re-laying it out.
class WorkCounter final : public QObject {
 public:
  // Sees events sent to this one widget, not those of its children. Qt drops the filter when the
  // counter is destroyed, so a local counter is enough.
  explicit WorkCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint || type == QEvent::ZOrderChange || type == QEvent::LayoutRequest) ++count;
    // False lets the event go on to the widget, so counting does not change what is counted.
    return false;
  }
  int count = 0;
};

}  // namespace

// Lets the types be used as test data columns with addColumn and QFETCH. The macro specialises a
// Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(UpdateStage::Location)

class UpdateHostTest final : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_stage = std::make_unique<UpdateStage>();
    m_window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(m_window.get());
    // Without margins the host fills the window exactly, which the geometry tests rely on when
    // they compare against the window's size.
    column->setContentsMargins(0, 0, 0, 0);
    // Made without a parent: the host adopts it when start() wraps it.
    m_content = new QWidget();
    auto* fields = new QVBoxLayout(m_content);
    m_field = new QLineEdit();
    m_field->setObjectName(QStringLiteral("content-field"));
    m_pressed = 0;
    auto* button = new QPushButton(QStringLiteral("Go"));
    // Counts presses that reach the content, so a test can prove that the blocking screen lets
    // none through.
    connect(button, &QPushButton::clicked, this, [this] { ++m_pressed; });
    fields->addWidget(m_field);
    fields->addWidget(button);
    fields->addStretch(1);
  }

  // The order matters: the window holds the host, which watches the updater, and the updater works
  // against the stage. Each goes before what it depends on.
  void cleanup() {
    m_window.reset();
    m_updater.reset();
    m_stage.reset();
  }

  void cardFollowsTheUpdater_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("shown");  // the visible keys of the card; empty: no card
    QTest::addColumn<QString>("progress");
    using S = Step;
    // An empty progress text means that the row does not check progress.
    const QString none;
    QTest::newRow("offer") << QList{S::Offer}
                           << QStringList{"update-title", "update-notes", "update-later", "update-now"}
                           << none;
    QTest::newRow("offer put off") << QList{S::Offer, S::Later} << QStringList{} << none;
    // While a check runs, the progress line takes the place of both buttons.
    QTest::newRow("offer while checking")
        << QList{S::Offer, S::CheckHanging} << QStringList{"update-title", "update-notes", "update-progress"}
        << QStringLiteral("Checking…");
    // An offer that was put off stays hidden during a new check, unlike the row above, where the
    // card was still open.
    QTest::newRow("put off, checking") << QList{S::Offer, S::Later, S::CheckHanging} << QStringList{} << none;
    QTest::newRow("up to date") << QList{S::UpToDate} << QStringList{"update-info", "update-ok"} << none;
    QTest::newRow("error") << QList{S::Failing} << QStringList{"update-error", "update-ok"} << none;
    QTest::newRow("error gone with the next check")
        << QList{S::Failing, S::CheckHanging} << QStringList{} << none;
    // A refusal hands over to the blocking screen, so the card goes even though an offer was open.
    QTest::newRow("mandatory") << QList{S::Offer, S::Refused} << QStringList{} << none;
  }

  void cardFollowsTheUpdater() {
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, shown);
    QFETCH(QString, progress);
    start();
    for (Step step : steps) run(step);
    // The card exists even when it has nothing to show, so visibility is checked on the widget and
    // not by a null pointer.
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    QCOMPARE(card->isVisible(), !shown.isEmpty());
    if (shown.isEmpty()) return;
    // The order counts too: title, notes and progress or buttons must come as listed.
    QCOMPARE(visibleKeys(card), shown);
    if (!progress.isEmpty()) QCOMPARE(text(card, "update-progress"), progress);
  }

  void laterThenAFailedCheckShowsTheErrorWithOk() {
    start();
    run(Step::Offer);
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    // Pressed with the mouse here, whereas Step::Later calls the updater directly; this covers the
    // button's own connection.
    QTest::mouseClick(button(card, "update-later"), Qt::LeftButton);
    QVERIFY(!card->isVisible());

    m_stage->serveManifestStatus(500);
    const QList<QAction*> items = updateMenuItems(this, m_updater.get());
    QCOMPARE(items.size(), 2);
    // The first item only states the version, hence disabled; the second one starts the check.
    QCOMPARE(items.at(0)->text(), QStringLiteral("Version 1.0.0 Beta (10)"));
    QVERIFY(!items.at(0)->isEnabled());
    QCOMPARE(items.at(1)->text(), QStringLiteral("Check for Updates…"));
    items.at(1)->trigger();
    // Waits for both conditions, so that the texts are read after the check has ended and not
    // while it runs.
    QTRY_VERIFY(card->isVisible() && m_updater->phase() == UpdatePhase::Idle);
    // The offer put off earlier does not come back with the error: no title, notes or "Later",
    // just the message and "OK".
    QCOMPARE(visibleKeys(card), (QStringList{"update-error", "update-ok"}));
    QCOMPARE(text(card, "update-error"), QStringLiteral("The update store answered 500."));
    QTest::mouseClick(button(card, "update-ok"), Qt::LeftButton);
    QVERIFY(!card->isVisible());
  }

  void locationProblemDisablesUpdateNow_data() {
    QTest::addColumn<UpdateStage::Location>("location");
    QTest::addColumn<QString>("problem");
    QTest::newRow("outside a bundle")
        << UpdateStage::Location::Loose
        << QStringLiteral(
               "This copy of Orvel is not running from an app bundle, so it cannot update itself.");
    // The package name is a macro joined to the literal at compile time, so the expected text
    // follows the build's setting.
    QTest::newRow("installed by the package manager")
        << UpdateStage::Location::Packaged
        << QStringLiteral(
               "This copy of Orvel is updated by the system's package manager. To update it, run "
               "\"sudo apt install " ORVEL_PACKAGE_NAME "\".");
  }

  void locationProblemDisablesUpdateNow() {
    QFETCH(UpdateStage::Location, location);
    QFETCH(QString, problem);
    start(location);
    run(Step::Offer);
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    QCOMPARE(text(card, "update-location"), problem);
    UpdateButton* now = button(card, "update-now");
    QVERIFY(now->isVisible());
    QVERIFY(!now->isEnabled());
    // The arrow tells that the button cannot be pressed; the enabled "Later" below keeps the
    // pointing hand.
    QCOMPARE(now->cursor().shape(), Qt::ArrowCursor);
    // A press on the disabled button must start nothing: the phase stays Idle and, at the end, no
    // archive has been requested.
    QTest::mouseClick(now, Qt::LeftButton);
    QCOMPARE(m_updater->phase(), UpdatePhase::Idle);
    QCOMPARE(button(card, "update-later")->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(button(card, "update-later"), Qt::LeftButton);
    QVERIFY(!card->isVisible());
    QCOMPARE(m_stage->archiveRequests(), 0);
  }

  // The location check writes a probe file beside the app; a download's hundreds of progress
  // changes must not repeat it.
  void downloadShowsZeroFirstAndProbesNoMore() {
    // Slows the archive down, so that the download is still running when the phase and the first
    // percentages are read.
    m_stage->dripArchive(std::chrono::milliseconds(15));
    start();
    run(Step::Offer);
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    QTest::mouseClick(button(card, "update-now"), Qt::LeftButton);
    QCOMPARE(m_updater->phase(), UpdatePhase::Downloading);
    // Read right after the press, with no wait: the card shows zero before progress has been made.
    QCOMPARE(text(card, "update-progress"), QStringLiteral("Downloading… 0%"));
    QCOMPARE(visibleKeys(card), (QStringList{"update-title", "update-notes", "update-progress"}));

    const QByteArray apps = QFile::encodeName(m_stage->appsDir());
    // Access and modification time, both set to 1000 seconds after the epoch. Creating or removing
    // a file in a folder renews its modification time, so a probe after this point would replace
    // the 1000.
    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    // Done after the press, so that a probe made by the press itself does not count; the test is
    // about the progress changes that follow.
    QCOMPARE(::utimensat(AT_FDCWD, apps.constData(), old, 0), 0);
    // percent() gives -1 when the line holds no number, so the wait simply goes on until 3% or
    // more is shown.
    QTRY_VERIFY_WITH_TIMEOUT(percent(text(card, "update-progress")) >= 3, 10000);
    struct stat after {};
    QCOMPARE(::stat(apps.constData(), &after), 0);
    QCOMPARE(static_cast<qint64>(after.st_mtim.tv_sec), qint64(1000));
  }

  // A download reports progress for every chunk it receives, many per shown percent; the card is
  // painted, re-stacked and laid out again only when what it shows changes.
  void progressWithinAPercentLeavesTheCardAlone() {
    QList<TestZip::Entry> entries =
        TestZip::bundle(QStringLiteral("Orvel.app"), QStringLiteral("test.varnet.orvel"),
                        QString::number(UpdateStage::kBuild));
    // 24 * 1024 * 1024 is 25,165,824 bytes, meant to spread each shown percent over many chunks;
    // the first check after the download fails if it does not.
    entries.append(TestZip::Entry{.name = QStringLiteral("Orvel.app/Contents/Resources/payload.bin"),
                                  .data = QByteArray(24 * 1024 * 1024, 'x')});
    m_stage->setArchive(TestZip::build(entries));
    // The download is the measure: the unpacking that follows fails at once.
    m_stage->tools().replace(QStringLiteral("ditto"), QStringLiteral("exit 1\n"));
    start();
    run(Step::Offer);
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    QVERIFY(card);
    // Installed before the press, so the work of entering and leaving the download is counted too;
    // the fixed allowance of 10 at the end is for that.
    WorkCounter work(card);
    int changes = 0;
    QSet<QString> shown;
    connect(m_updater.get(), &Updater::changed, this, [&] {
      // Changes from the phases around the download would blur the ratio of changes to texts.
      if (m_updater->phase() != UpdatePhase::Downloading) return;
      ++changes;
      // A set keeps each distinct text once, so its size is the number of times the card had a
      // reason to be drawn again.
      shown.insert(text(card, "update-progress"));
    });
    QTest::mouseClick(button(card, "update-now"), Qt::LeftButton);
    // Idle comes back when the unpacking fails, which marks the end of the download.
    QTRY_VERIFY_WITH_TIMEOUT(m_updater->phase() == UpdatePhase::Idle, 30000);
    // Many changes per text, or the test shows nothing.
    QVERIFY2(changes >= 3 * shown.size(),
             qPrintable(QStringLiteral("%1 changes, %2 texts").arg(changes).arg(shown.size())));
    // A little work per shown text at most, and some for the phases around the download.
    QVERIFY2(work.count <= 3 * shown.size() + 10,
             qPrintable(QStringLiteral("%1 events for %2 texts in %3 changes")
                            .arg(work.count)
                            .arg(shown.size())
                            .arg(changes)));
  }

  void twoQuickPressesDownloadOnce() {
    start();
    run(Step::Offer);
    UpdateButton* now = button(m_host->findChild<QWidget*>(QStringLiteral("update-card")), "update-now");
    const QPointF centre = QRectF(now->rect()).center();
    // Both presses are queued before either is handled, as from a quick double click.
    for (int i = 0; i < 2; ++i) {
      // postEvent takes ownership of the event, so it must be on the heap and is not deleted here.
      // QTest::mouseClick would not do, since it has the first click handled before the second is
      // sent.
      QApplication::postEvent(now, new QMouseEvent(QEvent::MouseButtonPress, centre, now->mapToGlobal(centre),
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QApplication::postEvent(
          now, new QMouseEvent(QEvent::MouseButtonRelease, centre, now->mapToGlobal(centre), Qt::LeftButton,
                               Qt::NoButton, Qt::NoModifier));
    }
    // The stage counts the request to quit instead of ending the process, so the test can go on
    // and look at the card.
    QTRY_COMPARE_WITH_TIMEOUT(m_stage->quits(), 1, 15000);
    // The second press found the download already under way and asked for no second archive.
    QCOMPARE(m_stage->archiveRequests(), 1);
    QCOMPARE(m_updater->phase(), UpdatePhase::Installing);
    QCOMPARE(text(m_host->findChild<QWidget*>(QStringLiteral("update-card")), "update-progress"),
             QStringLiteral("Restarting…"));
    // The detached helper finishes its swap before the test's folders go.
    QTRY_VERIFY_WITH_TIMEOUT(helperLog().contains("== done"), 15000);
  }

  void mandatoryWithoutAReleaseBlocksAndOffersAWayOut() {
    start();
    // The form has focus before the refusal, so the later checks show that focus was taken away
    // and cannot return.
    m_field->setFocus();
    QTRY_VERIFY(m_field->hasFocus());
    UpdateStage::Release elsewhere;
    // The store does answer, but for another program, so this build has no release to move to.
    elsewhere.appId = QStringLiteral("someone-else");
    m_stage->serveRelease(elsewhere);
    run(Step::Refused);
    // The refusal starts a check by itself; the buttons are looked at after it has ended.
    QTRY_COMPARE(m_updater->phase(), UpdatePhase::Idle);

    auto* blocking = m_host->findChild<UpdateBlocking*>(QStringLiteral("update-required"));
    QVERIFY(blocking->isVisible());
    QCOMPARE(blocking->geometry(), m_host->rect());
    const QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    QVERIFY(!card || !card->isVisible());
    QCOMPARE(text(blocking, "update-reason"), QStringLiteral("This build is withdrawn."));
    QCOMPARE(text(blocking, "update-status"), QStringLiteral("Looking for the new version…"));
    QVERIFY(visibleTexts(blocking).contains(QStringLiteral("Update required")));
    QVERIFY(visibleTexts(blocking).contains(
        QStringLiteral("Orvel Version 1.0.0 Beta (10) can no longer be used.")));
    QCOMPARE(visibleKeys(blocking),
             (QStringList{"update-reason", "update-status", "update-now", "update-retry", "update-quit"}));
    QVERIFY(!button(blocking, "update-now")->isEnabled());
    QVERIFY(button(blocking, "update-retry")->isEnabled());
    // "Update now" is disabled without a release, so focus goes to "Retry", the first button that
    // can be pressed.
    QCOMPARE(QApplication::focusWidget(), button(blocking, "update-retry"));

    // The content beneath takes neither keys, nor clicks, nor focus.
    QTest::keyClicks(m_field, QStringLiteral("typed"));
    QCOMPARE(m_field->text(), QString());
    QTest::mouseClick(m_content->findChild<QPushButton*>(), Qt::LeftButton);
    QCOMPARE(m_pressed, 0);
    m_field->setFocus();
    QVERIFY(!m_field->hasFocus());

    m_stage->serveManifestStatus(500);
    QTest::mouseClick(button(blocking, "update-retry"), Qt::LeftButton);
    QTRY_COMPARE(m_updater->phase(), UpdatePhase::Idle);
    // One request from the check the refusal started and one from "Retry".
    QCOMPARE(m_stage->manifestRequests(), 2);
    QCOMPARE(text(blocking, "update-status"),
             QStringLiteral("The new version is not available from the update store yet."));
    QCOMPARE(text(blocking, "update-error"), QStringLiteral("The update store answered 500."));

    QTest::mouseClick(button(blocking, "update-quit"), Qt::LeftButton);
    // "Quit" reaches the stage's counter, which is how the press can be checked from inside the
    // process.
    QCOMPARE(m_stage->quits(), 1);
  }

  void returnPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }

  void returnPressesTheFocusedButton() {
    QFETCH(int, key);
    start();
    UpdateStage::Release elsewhere;
    elsewhere.appId = QStringLiteral("someone-else");
    m_stage->serveRelease(elsewhere);
    run(Step::Refused);
    QTRY_COMPARE(m_updater->phase(), UpdatePhase::Idle);
    auto* blocking = m_host->findChild<UpdateBlocking*>(QStringLiteral("update-required"));
    QWidget* quit = button(blocking, "update-quit");
    // From the focused "Retry", as a person would: Tab on to "Quit", then the key.
    QCOMPARE(QApplication::focusWidget(), button(blocking, "update-retry"));
    // Four steps at most, so a broken tab order fails at the comparison below instead of looping
    // for ever.
    for (int i = 0; i < 4 && QApplication::focusWidget() != quit; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), quit);
    // Qt reports the keypad's Enter with the keypad modifier, so the test sends it as a real
    // keyboard would.
    QTest::keyClick(quit, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(m_stage->quits(), 1);
  }

  void mandatoryWithAReleaseOffersIt() {
    start();
    // The offer is found before the refusal, so the blocking screen has a release to name.
    run(Step::Offer);
    run(Step::Refused);
    // The refusal starts a quiet look at the store; the buttons return when it ends.
    QCOMPARE(m_updater->phase(), UpdatePhase::Checking);
    QTRY_COMPARE(m_updater->phase(), UpdatePhase::Idle);
    auto* blocking = m_host->findChild<UpdateBlocking*>(QStringLiteral("update-required"));
    QVERIFY(blocking->isVisible());
    QCOMPARE(text(blocking, "update-release"), QStringLiteral("Orvel 1.1.0"));
    // With a release at hand there is nothing to retry; "Update now" takes both the place and the
    // focus.
    QVERIFY(!visibleKeys(blocking).contains(QStringLiteral("update-retry")));
    QVERIFY(button(blocking, "update-now")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), button(blocking, "update-now"));
  }

  // A screen's dialog is a window of its own, out of the blocking screen's reach.
  void blockingCancelsTheContentsDialogs() {
    start();
    // Child of the content, yet a top-level window, so covering the host would not cover it.
    auto* dialog = new QDialog(m_content);
    // open() returns at once, unlike exec(), which would hold the test here until the dialog
    // closed.
    dialog->open();
    QVERIFY(dialog->isVisible());
    QSignalSpy rejected(dialog, &QDialog::rejected);
    run(Step::Refused);
    // Checked without waiting: the dialog is rejected, and just once, before noteSignals returns.
    QCOMPARE(rejected.size(), 1);
    QVERIFY(!dialog->isVisible());
  }

  void blockingColumnFitsTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("reasonRepeats");
    QTest::newRow("narrowest window") << QSize(400, 600) << 1;
    QTest::newRow("full HD") << QSize(1920, 1080) << 1;
    QTest::newRow("long reason, narrow") << QSize(400, 600) << 200;
    QTest::newRow("long reason, wide") << QSize(1920, 1080) << 200;
  }

  void blockingColumnFitsTheWindow() {
    QFETCH(QSize, size);
    QFETCH(int, reasonRepeats);
    start();
    m_window->resize(size);
    // Each piece decodes to 23 characters, so 200 of them make a reason of 4,600, too much for the
    // narrow window without some way to limit its height.
    const QByteArray reason = QByteArray("Withdrawn%20for%20a%20fault.%20").repeated(reasonRepeats);
    // Sent directly rather than through Step::Refused, whose reason is fixed.
    m_updater->noteSignals(ServerSignals::fromMetadata(
        {{"grpc-status", "9"}, {"grpc-message", "app-update-required%3A%20" + reason.toStdString()}}));
    QTRY_COMPARE(m_updater->phase(), UpdatePhase::Idle);
    auto* blocking = m_host->findChild<UpdateBlocking*>(QStringLiteral("update-required"));
    QCOMPARE(blocking->geometry(), QRect(QPoint(0, 0), size));
    QWidget* quit = button(blocking, "update-quit");
    // The button sits several layouts deep, so its corner is mapped to the host before it is
    // compared with the window. "Quit" must stay within reach however long the reason is.
    const QRect inHost(quit->mapTo(m_host, QPoint(0, 0)), quit->size());
    QVERIFY2(QRect(QPoint(0, 0), size).contains(inHost), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                        .arg(inHost.x())
                                                                        .arg(inHost.y())
                                                                        .arg(inHost.width())
                                                                        .arg(inHost.height())));
    const QWidget* column = blocking->findChild<QWidget*>(QStringLiteral("update-column"));
    // At 400 wide the column may take at most 400 - 48 = 352, which leaves 24 on either side; on a
    // wide window kColumnWidth is the limit.
    QCOMPARE(column->width(), std::min(UpdateBlocking::kColumnWidth, size.width() - 48));
    QCOMPARE(column->x(), (size.width() - column->width()) / 2);
  }

  void cardSitsInTheCornerAndFollowsResizes() {
    start();
    run(Step::Offer);
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    for (const QSize size : {QSize(400, 600), QSize(1920, 1080), QSize(640, 480)}) {
      m_window->resize(size);
      QCOMPARE(card->width(), UpdateCard::kWidth);
      // QRect::right() is the last column inside the rectangle, left + width - 1, so one is added
      // to get the edge; bottom() below works the same way.
      QCOMPARE(card->geometry().right() + 1, size.width() - UpdateHost::kCardInset);
      QCOMPARE(card->geometry().bottom() + 1, size.height() - UpdateHost::kCardInset);
    }
    // A right-to-left application beneath does not mirror the card.
    m_window->setLayoutDirection(Qt::RightToLeft);
    // Shows that the content did turn round, so the unchanged order of the card's buttons means
    // something.
    QCOMPARE(m_host->content()->layoutDirection(), Qt::RightToLeft);
    QVERIFY(button(card, "update-later")->x() < button(card, "update-now")->x());
  }

  void notesScrollWithinTheirHeightAndShowMarkupLiterally() {
    UpdateStage::Release release;
    // Thirty lines with tags and an entity: long enough to need scrolling and different when read
    // as markup.
    release.notes = QStringLiteral("<b>Bold</b> &amp; <a href='x'>link</a>\n").repeated(30);
    m_stage->serveRelease(release);
    start();
    // Step::Offer would serve the default release over this one, so the check is started by hand.
    WaitFor::result(m_updater->checkNow());
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    auto* notes = card->findChild<QLabel*>(QStringLiteral("update-notes"));
    QCOMPARE(notes->text(), release.notes);
    QCOMPARE(card->findChild<UpdateNotes*>()->height(), UpdateCard::kNotesHeight);
    // Laid out as written, tags and line breaks included: as tall as the plain text, not the markup.
    const auto heightAs = [&](Qt::TextFormat format) {
      QLabel reference(release.notes);
      reference.setFont(notes->font());
      reference.setWordWrap(true);
      reference.setTextFormat(format);
      return reference.heightForWidth(300);
    };
    QCOMPARE(notes->heightForWidth(300), heightAs(Qt::PlainText));
    // Proves that the measure can tell the two apart: rich text drops the tags and joins the
    // lines, so it comes out shorter. Were they equal, the comparison above would show nothing.
    QVERIFY(heightAs(Qt::PlainText) > heightAs(Qt::RichText));
  }

  void cardTakesNoFocusButTabReachesIt() {
    start();
    m_field->setFocus();
    QTRY_VERIFY(m_field->hasFocus());
    run(Step::Offer);
    // The card appeared during the check without taking focus from the field someone may be typing
    // in.
    QVERIFY(m_field->hasFocus());
    QWidget* card = m_host->findChild<QWidget*>(QStringLiteral("update-card"));
    // The bound ends the loop if Tab never gets to the card; the check after it then fails.
    for (int i = 0; i < 6 && !card->isAncestorOf(QApplication::focusWidget()); ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(card->isAncestorOf(QApplication::focusWidget()));
    // Clicking a button does not take focus from a form either.
    m_field->setFocus();
    QTest::mouseClick(button(card, "update-later"), Qt::LeftButton);
    QVERIFY(m_field->hasFocus());
  }

  void paletteIsPickedAgainWhenItChanges() {
    start();
    run(Step::Offer);
    auto* title = m_host->findChild<QLabel*>(QStringLiteral("update-title"));
    // Both palettes start from this copy and differ from it in the window colour alone, so that
    // colour is what decides between light and dark.
    const QPalette before = m_window->palette();
    QPalette night = before;
    night.setColor(QPalette::Window, QColor(0xFF1E1E1E));
    m_window->setPalette(night);
    // Read right after setPalette, so the card must pick its colours while handling the change and
    // not at the next update.
    QCOMPARE(title->palette().color(QPalette::WindowText), UpdatePalette::darkPalette().text);
    QPalette day = before;
    day.setColor(QPalette::Window, QColor(0xFFF5F5F5));
    m_window->setPalette(day);
    QCOMPARE(title->palette().color(QPalette::WindowText), UpdatePalette::light().text);
  }

  void withoutAnUpdaterNothingIsAdded() {
    // Does the work of start() by hand, because start() always makes an updater. The content must
    // be the host's one direct child: no card and no blocking screen are created.
    m_host = new UpdateHost(m_content, nullptr);
    m_window->layout()->addWidget(m_host);
    m_window->show();
    QCOMPARE(m_host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), QList<QWidget*>{m_content});
    QVERIFY(updateMenuItems(this, nullptr).isEmpty());
  }

 private:
  // Builds the rest of the fixture. Tests that change what the stage serves before the updater
  // exists, such as the slow archive, do so before calling it.
  void start(UpdateStage::Location location = UpdateStage::Location::Bundle) {
    m_updater = m_stage->make(location);
    m_host = new UpdateHost(m_content, m_updater.get());
    m_window->layout()->addWidget(m_host);
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  // The first three steps and UpToDate's release are set on the stage before the check begins,
  // since the answer is taken from what it serves then. These checks are waited for; CheckHanging
  // and Refused return at once, and the test waits itself if it needs the end.
  void run(Step step) {
    switch (step) {
      case Step::Offer:
        m_stage->serveRelease();
        WaitFor::result(m_updater->checkNow());
        break;
      // The braces give the local release its own scope; without them the later case labels would
      // jump past its initialisation, which C++ rejects.
      case Step::UpToDate: {
        UpdateStage::Release elsewhere;
        elsewhere.appId = QStringLiteral("someone-else");
        m_stage->serveRelease(elsewhere);
        WaitFor::result(m_updater->checkNow());
        break;
      }
      case Step::Failing:
        m_stage->serveManifestStatus(500);
        WaitFor::result(m_updater->checkNow());
        break;
      case Step::Later:
        m_updater->later();
        break;
      case Step::CheckHanging:
        m_stage->serveManifestStatus(0);
        // Not waited for, because an answer never comes.
        m_updater->checkNow();
        break;
      case Step::Refused:
        m_updater->noteSignals(kRefusal);
        break;
    }
  }

  // Object names of the visible labels and update buttons, in findChildren order. Plain containers
  // such as "update-column" have the prefix too but are left out by the type test.
  static QStringList visibleKeys(QWidget* root) {
    QStringList keys;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
      const bool keyed = qobject_cast<QLabel*>(widget) || qobject_cast<UpdateButton*>(widget);
      if (keyed && widget->objectName().startsWith(QLatin1String("update-")) && widget->isVisible())
        keys << widget->objectName();
    }
    return keys;
  }

  // Empty while the log does not exist or cannot be read, so it can be polled from the moment the
  // helper is started.
  QByteArray helperLog() const {
    QFile log(m_stage->updateDir() + QStringLiteral("/helper.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  }

  // The number before the percent sign: "Downloading… 42%" gives 42, and a line without one gives
  // -1, which cannot be mistaken for 0%.
  static int percent(const QString& line) {
    static const QRegularExpression number(QStringLiteral("([0-9]+)%"));
    const auto match = number.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }

  // For labels that are recognised by their wording, such as the heading of the blocking screen.
  static QStringList visibleTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
      if (label->isVisible()) texts << label->text();
    return texts;
  }

  // Gives an empty string for a label that is missing or hidden, so comparing it with a non-empty
  // text also checks that the label is on show.
  static QString text(QWidget* root, const char* key) {
    auto* label = root->findChild<QLabel*>(QLatin1String(key));
    return label && label->isVisible() ? label->text() : QString();
  }

  // Null when there is no such button. Hidden and disabled buttons are found too, so tests check
  // those states themselves.
  static UpdateButton* button(QWidget* root, const char* key) {
    return root->findChild<UpdateButton*>(QLatin1String(key));
  }

  // Declared in order of dependence: members are destroyed in reverse, so the window would go
  // first and the stage last even without cleanup().
  std::unique_ptr<UpdateStage> m_stage;
  std::unique_ptr<Updater> m_updater;
  std::unique_ptr<QWidget> m_window;
  // These three point into the window's widget tree, which deletes them; they are valid until
  // cleanup() resets the window, and m_host just from the moment the host is made.
  QWidget* m_content = nullptr;
  QLineEdit* m_field = nullptr;
  UpdateHost* m_host = nullptr;
  int m_pressed = 0;
};

// The moc output is included below because the Q_OBJECT class is defined in this source and has no
// header to generate it from.
QTEST_MAIN(UpdateHostTest)
#include "update_host_test.moc"
