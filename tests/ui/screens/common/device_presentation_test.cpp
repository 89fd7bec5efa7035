/*
 * Checks how devices, pushes and proposals are turned into chips, summaries and cards. The table
 * tests pass one enum value or message to an options function and compare label, tone, icon and
 * hint through a pair of shared helpers. Two tests compare images, because a chip can be drawn as
 * a widget, painted directly or copied from a kept picture, and the pixels must agree. The
 * remaining ones build the summary or the card and look its parts up by object name, including the
 * parts that must be absent.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "ui/controls/hint.h"
#include "ui/controls/secondary_button.h"
#include "ui/controls/tone_chip.h"
#include "ui/format/format.h"
#include "ui/screens/common/device_presentation.h"
#include "ui/screens/common/device_summary.h"
#include "ui/screens/common/proposal_card.h"

namespace pb = varnet::activation::v1;

// Needed for the icon column of the chip tables, which keeps its values in a QVariant.
Q_DECLARE_METATYPE(IconGlyph)

namespace {

// Whole seconds since the Unix epoch; the nanoseconds stay 0.
google::protobuf::Timestamp at(qint64 seconds) {
  google::protobuf::Timestamp ts;
  ts.set_seconds(seconds);
  return ts;
}

// Declares the four columns that compareChip fetches by name, so names and types must agree in
// both. A test adds its own input columns first, hence the expected label, tone, icon and hint
// come last in each row.
void addChipColumns() {
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("tone");
  QTest::addColumn<IconGlyph>("icon");
  QTest::addColumn<QString>("hint");
}

// Fetches the expected values from the row of the running test, which works from a helper too. A
// failed comparison leaves only this function, so callers keep it as their last step.
void compareChip(const ToneChip::Options& chip) {
  QFETCH(QString, label);
  QFETCH(QString, tone);
  QFETCH(IconGlyph, icon);
  QFETCH(QString, hint);
  QCOMPARE(chip.label, label);
  QCOMPARE(chip.tone, tone);
  QCOMPARE(chip.icon, icon);
  QCOMPARE(chip.hint, hint);
}

QString labelText(const QWidget& root, const QString& key) {
  const auto* label = root.findChild<QLabel*>(key);
  // A missing label gives a text that no test expects, so the failure report says what is wrong
  // instead of the test crashing on null.
  return label ? label->text() : QStringLiteral("<missing>");
}

// A proposal with each optional part set, from which the tests clear what they want missing. Its
// times are 86,400 seconds, one day, from proposal to expiry, and 3,600 seconds, one hour, from
// proposal to decision.
pb::Proposal fullProposal() {
  pb::Proposal proposal;
  proposal.set_id("prop-9");
  proposal.set_action("remove_device");
  proposal.set_subject("dev-7");
  proposal.set_summary("Remove Kitchen TV");
  proposal.set_proposer("anvik");
  proposal.set_state(pb::PROPOSAL_STATE_APPROVED);
  proposal.set_decider("bea");
  proposal.set_decision_reason("checked with the account");
  *proposal.mutable_proposed_at() = at(1'700'000'000);
  *proposal.mutable_expires_at() = at(1'700'086'400);
  *proposal.mutable_decided_at() = at(1'700'003'600);
  return proposal;
}

}  // namespace

class DevicePresentationTest final : public QObject {
  Q_OBJECT

 private slots:
  void statusChip_data() {
    // The value travels as an int, so that a row can also hold a number the enum has no name for.
    QTest::addColumn<int>("status");
    addChipColumns();
    const auto none = IconGlyph::None;
    QTest::newRow("active") << int(pb::DEVICE_STATUS_ACTIVE) << "active"
                            << "good" << none << "";
    QTest::newRow("suspended") << int(pb::DEVICE_STATUS_SUSPENDED) << "suspended"
                               << "warn" << none << "";
    QTest::newRow("removed") << int(pb::DEVICE_STATUS_REMOVED) << "removed"
                             << "bad" << none << "";
    QTest::newRow("revoked") << int(pb::DEVICE_STATUS_REVOKED) << "revoked"
                             << "bad" << none << "";
    QTest::newRow("dormant") << int(pb::DEVICE_STATUS_DORMANT) << "dormant"
                             << "neutral" << none << "";
    QTest::newRow("unspecified") << int(pb::DEVICE_STATUS_UNSPECIFIED) << "unspecified"
                                 << "neutral" << none << "";
    // A client may receive a status added later. It must get a neutral chip with an empty label,
    // not a wrong name.
    QTest::newRow("a value of a newer service") << 42 << ""
                                                << "neutral" << none << "";
  }
  void statusChip() {
    QFETCH(int, status);
    compareChip(statusChipOptions(pb::DeviceStatus(status)));
  }

  void pushChip_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("lastError");
    QTest::addColumn<int>("attempts");
    addChipColumns();
    // The label is in capitals while the hint uses the lower-case name. The dash stands for a push
    // time that is not set, as in all rows of this table.
    QTest::newRow("synced") << int(pb::PUSH_STATE_SYNCED) << "" << 1 << "SYNCED"
                            << "good" << IconGlyph::CheckCircle << "push synced, 1 attempt(s), last —";
    QTest::newRow("pending") << int(pb::PUSH_STATE_PENDING) << "" << 0 << "PENDING"
                             << "warn" << IconGlyph::CloudUpload << "push pending, 0 attempt(s), last —";
    // With a failed push the hint changes its form: it names the attempt and the error instead of
    // state, count and time.
    QTest::newRow("failed with its error") << int(pb::PUSH_STATE_FAILED) << "gateway timeout" << 4 << "FAILED"
                                           << "bad" << IconGlyph::Report << "attempt 4: gateway timeout";
    QTest::newRow("unspecified") << int(pb::PUSH_STATE_UNSPECIFIED) << "" << 0 << "UNSPECIFIED"
                                 << "neutral" << IconGlyph::None << "push unspecified, 0 attempt(s), last —";
  }
  void pushChip() {
    QFETCH(int, state);
    QFETCH(QString, lastError);
    QFETCH(int, attempts);
    pb::Push push;
    push.set_state(pb::PushState(state));
    push.set_last_error(lastError.toStdString());
    push.set_attempts(attempts);
    compareChip(pushChipOptions(push));
  }

  void pushHintNamesTheLastPush() {
    pb::Push push;
    push.set_state(pb::PUSH_STATE_SYNCED);
    push.set_attempts(2);
    *push.mutable_last_pushed_at() = at(1'700'000'000);
    // The expected time is made with fmtTs, so the test holds in any time zone.
    QCOMPARE(pushChipOptions(push).hint,
             QStringLiteral("push synced, 2 attempt(s), last ") + fmtTs(at(1'700'000'000)));
    // If fmtTs itself gave a dash for a set time, both sides above would still agree; this line
    // rules that out.
    QVERIFY(!pushChipOptions(push).hint.endsWith(QStringLiteral("—")));
  }

  void latencyChip_data() {
    QTest::addColumn<int>("latency");
    addChipColumns();
    QTest::newRow("local") << int(pb::LATENCY_CLASS_LOCAL) << "local"
                           << "good" << IconGlyph::Speed << "under 20 ms: on the access network";
    QTest::newRow("regional") << int(pb::LATENCY_CLASS_REGIONAL) << "regional"
                              << "warn" << IconGlyph::Speed << "20–80 ms";
    QTest::newRow("distant") << int(pb::LATENCY_CLASS_DISTANT) << "distant"
                             << "bad" << IconGlyph::Speed
                             << "over 80 ms: consistent with a tunnel from far away (a heuristic, not proof)";
    // An unknown class still gets a chip, with the icon but no words. That differs from the
    // unspecified class, for which there is no chip at all.
    QTest::newRow("a value of a newer service") << 9 << ""
                                                << "neutral" << IconGlyph::Speed << "";
  }
  void latencyChip() {
    QFETCH(int, latency);
    const auto chip = latencyChipOptions(pb::LatencyClass(latency));
    // The options are optional, so their presence is checked before they are read.
    QVERIFY(chip);
    compareChip(*chip);
  }

  void unspecifiedLatencyTakesNoSpace() {
    QVERIFY(!latencyChipOptions(pb::LATENCY_CLASS_UNSPECIFIED));
    // The factory still returns a widget here, so callers can place it without a null check, but
    // it is not a ToneChip. It has no parent, so the test owns it.
    std::unique_ptr<QWidget> chip(makeLatencyChip(pb::LATENCY_CLASS_UNSPECIFIED));
    // A plain widget reports the invalid size hint (-1, -1). expandedTo raises that to (0, 0), so
    // both an invalid and an empty hint count as no space.
    QCOMPARE(chip->sizeHint().expandedTo(QSize(0, 0)), QSize(0, 0));
    QVERIFY(!qobject_cast<ToneChip*>(chip.get()));

    // In the summary's chip row the missing chip leaves no gap either.
    pb::Device device;
    device.set_base_package("basic");
    // Both summaries come from the same message, before and after the latency is set, so nothing
    // else can account for a difference in their layout.
    DeviceSummary without(device);
    device.set_latency_class(pb::LATENCY_CLASS_LOCAL);
    DeviceSummary with(device);
    for (DeviceSummary* summary : {&without, &with}) {
      // Equal sizes and a shown window make the layouts run; before that the geometries would mean
      // nothing.
      summary->resize(900, 200);
      summary->show();
    }
    const auto* push = without.findChild<QWidget*>(QStringLiteral("device-summary-push"));
    const auto* latency = with.findChild<QWidget*>(QStringLiteral("device-summary-latency"));
    const auto* pushWith = with.findChild<QWidget*>(QStringLiteral("device-summary-push"));
    // First the normal case: a real latency chip stands to the right of the push chip.
    QVERIFY(latency->geometry().left() > pushWith->geometry().right());
    // Without a latency the widget is still there under its name, with no size.
    QCOMPARE(without.findChild<QWidget*>(QStringLiteral("device-summary-latency"))->size(), QSize(0, 0));
    // The push chip sits in the same place in both, so the empty widget neither shifts nor
    // squeezes its neighbour.
    QCOMPARE(push->geometry(), pushWith->geometry());
  }

  void proposalStateChip_data() {
    QTest::addColumn<int>("state");
    addChipColumns();
    const auto none = IconGlyph::None;
    QTest::newRow("proposed") << int(pb::PROPOSAL_STATE_PROPOSED) << "proposed"
                              << "warn" << none << "";
    QTest::newRow("approved") << int(pb::PROPOSAL_STATE_APPROVED) << "approved"
                              << "good" << none << "";
    QTest::newRow("rejected") << int(pb::PROPOSAL_STATE_REJECTED) << "rejected"
                              << "bad" << none << "";
    QTest::newRow("expired") << int(pb::PROPOSAL_STATE_EXPIRED) << "expired"
                             << "neutral" << none << "";
    QTest::newRow("unspecified") << int(pb::PROPOSAL_STATE_UNSPECIFIED) << "unspecified"
                                 << "neutral" << none << "";
  }
  void proposalStateChip() {
    QFETCH(int, state);
    compareChip(proposalStateChipOptions(pb::ProposalState(state)));
  }

  void deviceChipsComeInTheirOrder() {
    pb::Device device;
    device.set_base_package("basic");
    device.add_addons("sports");
    device.add_addons("movies");
    device.set_status(pb::DEVICE_STATUS_SUSPENDED);
    device.mutable_push()->set_state(pb::PUSH_STATE_PENDING);
    device.set_latency_class(pb::LATENCY_CLASS_DISTANT);
    QStringList labels;
    for (const ToneChip::Options& chip : deviceChipOptions(device)) labels << chip.label;
    // The order is packages, status, push, latency. The add-ons keep the order of the message,
    // sports before movies, and are not sorted.
    QCOMPARE(labels, (QStringList{"basic +sports +movies", "suspended", "PENDING", "distant"}));
    QCOMPARE(deviceChipOptions(device).first().icon, IconGlyph::Inventory);
    device.clear_latency_class();
    // The list leaves an unspecified latency out entirely: four entries become three, with no
    // empty one in between.
    QCOMPARE(deviceChipOptions(device).size(), 3);
  }

  // The list delegate paints chips without widgets; both must give the same pixels, in either
  // appearance.
  void paintedChipLooksLikeTheWidget_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void paintedChipLooksLikeTheWidget() {
    QFETCH(bool, dark);
    QWidget host;
    QPalette palette = host.palette();
    // The chip is a child of the host and inherits this palette, and the static functions get the
    // chip as their widget, so both ways of drawing see the same colours.
    palette.setColor(QPalette::Window, dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xf2, 0xf2, 0xf7));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    host.setPalette(palette);
    pb::Push push;
    push.set_state(pb::PUSH_STATE_FAILED);
    for (const ToneChip::Options& options :
         {pushChipOptions(push), statusChipOptions(pb::DEVICE_STATUS_ACTIVE)}) {
      auto* chip = new ToneChip(options, &host);
      // No layout surrounds the chip, so it has to be given its size by hand before it is
      // rendered.
      chip->resize(chip->sizeHint());
      // The list delegate has no widget to ask, so the static size must match the widget's hint,
      // or rows would be laid out wrongly.
      QCOMPARE(ToneChip::sizeFor(options, chip), chip->sizeHint());
      // Size, format and transparent fill are the same for both images, since comparing two
      // QImages compares all of that along with the pixels.
      QImage widgetImage(chip->size(), QImage::Format_ARGB32_Premultiplied);
      widgetImage.fill(Qt::transparent);
      // DrawChildren alone leaves out the window background. With it the area around the chip's
      // rounded shape would be filled and could not equal the painted image.
      chip->render(&widgetImage, QPoint(), QRegion(), QWidget::DrawChildren);
      QImage painted(chip->size(), QImage::Format_ARGB32_Premultiplied);
      painted.fill(Qt::transparent);
      {
        // The painter lives in its own block because it must be finished before the image is
        // compared.
        QPainter painter(&painted);
        ToneChip::paint(painter, QRect(QPoint(), chip->size()), options, chip);
      }
      QCOMPARE(painted, widgetImage);

      // Painted at an offset, as in a list row, the chip lands in its rectangle only.
      QImage row(chip->width() + 40, chip->height() + 20, QImage::Format_ARGB32_Premultiplied);
      row.fill(Qt::transparent);
      {
        QPainter painter(&row);
        ToneChip::paint(painter, QRect(QPoint(30, 10), chip->size()), options, chip);
      }
      QCOMPARE(row.copy(QRect(QPoint(30, 10), chip->size())), widgetImage);
      // A point in the margin, which must still be fully transparent.
      QCOMPARE(row.pixelColor(5, 5).alpha(), 0);
    }
  }

  // A list copies the chips it drew once; a copy must be the pixels painting gives, at either scale
  // and after the appearance changed (the rows run in one process, light before dark).
  void copiedChipIsThePaintedOne_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("light") << false << 1.0;
    QTest::newRow("dark") << true << 1.0;
    QTest::newRow("light, scale 2") << false << 2.0;
    QTest::newRow("dark, scale 2") << true << 2.0;
  }
  void copiedChipIsThePaintedOne() {
    QFETCH(bool, dark);
    QFETCH(qreal, scale);
    QWidget host;
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xf2, 0xf2, 0xf7));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    host.setPalette(palette);
    // One backdrop for every row, so that only the appearance tells the rows' chips apart.
    const QColor backdrop(0x80, 0x80, 0x84);
    pb::Push push;
    push.set_state(pb::PUSH_STATE_FAILED);
    for (const ToneChip::Options& options :
         {pushChipOptions(push), statusChipOptions(pb::DEVICE_STATUS_SUSPENDED)}) {
      // Where the chip sits in logical pixels. At scale 2 its corner (31, 7) falls on device pixel
      // (62, 14).
      const QRect at(QPoint(31, 7), ToneChip::sizeFor(options, &host));
      // Draws the same row either by painting or through the kept copy, with everything else
      // alike, so a difference can come only from the chosen function.
      const auto row = [&](bool copied) {
        // right() is left plus width minus 1. A chip 80 wide ends at 110, so the row is 130
        // logical pixels wide, which makes 260 device pixels at scale 2.
        QImage image(QSize(at.right() + 20, at.bottom() + 10) * scale, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter is created, so that the painter works in logical pixels and both
        // scales can use the same rectangle.
        image.setDevicePixelRatio(scale);
        image.fill(backdrop);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The copying function is also told the backdrop colour, which must be the one the row was
        // filled with, as the result is compared pixel by pixel.
        if (copied)
          ToneChip::paintOver(painter, at, options, &host, backdrop);
        else
          ToneChip::paint(painter, at, options, &host);
        return image;
      };
      const QImage painted = row(false);
      // Shows that a chip was drawn at all, since two empty rows would be equal as well. The point
      // is multiplied by the scale because pixelColor counts device pixels.
      QVERIFY(painted.pixelColor(QPoint(at.center().x(), at.top() + 1) * scale) != backdrop);
      QCOMPARE(row(true), painted);
      // Again, from the kept copy.
      QCOMPARE(row(true), painted);
    }
  }

  void chipWidgetsCarryTheHint() {
    pb::Push push;
    push.set_state(pb::PUSH_STATE_FAILED);
    push.set_last_error("refused");
    push.set_attempts(3);
    std::unique_ptr<ToneChip> pushChip(makePushChip(push));
    // Checked on its own first, so that a chip without a hint fails here instead of being
    // dereferenced.
    QVERIFY(Hint::of(pushChip.get()));
    QCOMPARE(Hint::of(pushChip.get())->text(), QStringLiteral("attempt 3: refused"));
    std::unique_ptr<ToneChip> status(makeStatusChip(pb::DEVICE_STATUS_ACTIVE));
    // The options of a status chip have an empty hint, and then no Hint is attached to the widget.
    QVERIFY(!Hint::of(status.get()));
    std::unique_ptr<ToneChip> state(makeProposalStateChip(pb::PROPOSAL_STATE_REJECTED));
    QCOMPARE(state->tone(), QStringLiteral("bad"));
  }

  void summaryShowsTheDevice_data() {
    QTest::addColumn<bool>("seen");
    QTest::addColumn<bool>("withPush");
    QTest::addColumn<QString>("facts");
    QTest::addColumn<QString>("push");
    // Without a push record the message yields its default push, whose state is unspecified; the
    // chip is shown all the same.
    QTest::newRow("never seen, no push record")
        << false << false << "account acc-1 · version 42 · last seen never"
        << "UNSPECIFIED";
    // For a seen device the column holds only the beginning of the line, because the rest depends
    // on the time that has passed.
    QTest::newRow("seen, synced") << true << true << "account acc-1 · version 42 · last seen "
                                  << "SYNCED";
  }
  void summaryShowsTheDevice() {
    QFETCH(bool, seen);
    QFETCH(bool, withPush);
    QFETCH(QString, facts);
    QFETCH(QString, push);
    pb::Device device;
    device.set_id("dev-7");
    // Markup in a name must appear as typed. QLabel's default format would take this text for rich
    // text and show it bold, so the test checks the text and the format.
    device.set_label("<b>Kitchen</b> TV");
    device.set_account_id("acc-1");
    device.set_version(42);
    device.set_base_package("basic");
    device.add_addons("sports");
    device.set_status(pb::DEVICE_STATUS_ACTIVE);
    if (withPush) device.mutable_push()->set_state(pb::PUSH_STATE_SYNCED);
    // Thirty seconds before now, recent enough to be shown as a time ago.
    if (seen) *device.mutable_last_seen() = at(QDateTime::currentSecsSinceEpoch() - 30);
    DeviceSummary summary(device);
    QCOMPARE(labelText(summary, QStringLiteral("device-summary-id")), QStringLiteral("dev-7"));
    QCOMPARE(labelText(summary, QStringLiteral("device-summary-label")), QStringLiteral("<b>Kitchen</b> TV"));
    QCOMPARE(summary.findChild<QLabel*>(QStringLiteral("device-summary-label"))->textFormat(), Qt::PlainText);
    // The middle of the line can change while the test runs, so only its start and its ending are
    // compared.
    if (seen)
      QVERIFY2(
          labelText(summary, QStringLiteral("device-summary-facts")).startsWith(facts) &&
              labelText(summary, QStringLiteral("device-summary-facts")).endsWith(QStringLiteral(" ago")),
          qPrintable(labelText(summary, QStringLiteral("device-summary-facts"))));
    else
      QCOMPARE(labelText(summary, QStringLiteral("device-summary-facts")), facts);
    QCOMPARE(summary.findChild<ToneChip*>(QStringLiteral("device-summary-packages"))->label(),
             QStringLiteral("basic +sports"));
    QCOMPARE(summary.findChild<ToneChip*>(QStringLiteral("device-summary-status"))->label(),
             QStringLiteral("active"));
    QCOMPARE(summary.findChild<ToneChip*>(QStringLiteral("device-summary-push"))->label(), push);
  }

  void summaryWrapsItsChipsWhenNarrow() {
    pb::Device device;
    device.set_id("dev-7");
    device.set_label("Kitchen TV");
    device.set_base_package("basic");
    device.set_latency_class(pb::LATENCY_CLASS_REGIONAL);
    DeviceSummary summary(device);
    // No layout manages the summary, so the test sets the height that the summary asks for at this
    // width.
    summary.resize(900, summary.heightForWidth(900));
    summary.show();
    const auto* packages = summary.findChild<QWidget*>(QStringLiteral("device-summary-packages"));
    const auto* latency = summary.findChild<QWidget*>(QStringLiteral("device-summary-latency"));
    // At 900 wide the first and the last chip share a line, the starting point for the wrapping
    // below.
    QCOMPARE(latency->y(), packages->y());
    const int wide = summary.heightForWidth(900);
    summary.resize(150, summary.heightForWidth(150));
    // The new layout may come after the resize returns, so the position is polled until the last
    // chip has moved to a lower line.
    QTRY_VERIFY(latency->y() > packages->y());
    // Wrapping has to show in the reported height as well, or a surrounding layout would cut off
    // the lower line.
    QVERIFY(summary.heightForWidth(150) > wide);
    // The label must stay inside the narrow summary; in one 150 wide the last column is 149.
    QVERIFY(summary.findChild<QWidget*>(QStringLiteral("device-summary-label"))->geometry().right() < 150);
  }

  // The card's optional parts: which key is shown and the footnote line.
  void proposalCardShowsWhatIsThere_data() {
    QTest::addColumn<bool>("decided");
    QTest::addColumn<bool>("reasoned");
    QTest::addColumn<bool>("subject");
    // Each row removes one part, except that an undecided proposal also has no reason, since the
    // reason belongs to the decision.
    QTest::newRow("everything") << true << true << true;
    QTest::newRow("not decided") << false << false << true;
    QTest::newRow("decided without a reason") << true << false << true;
    QTest::newRow("without a subject") << true << true << false;
  }
  void proposalCardShowsWhatIsThere() {
    QFETCH(bool, decided);
    QFETCH(bool, reasoned);
    QFETCH(bool, subject);
    pb::Proposal proposal = fullProposal();
    // The full proposal is approved, so the state is set back together with the decider and the
    // time to keep the message consistent.
    if (!decided) {
      proposal.clear_decider();
      proposal.clear_decided_at();
      proposal.set_state(pb::PROPOSAL_STATE_PROPOSED);
    }
    if (!reasoned) proposal.clear_decision_reason();
    if (!subject) proposal.clear_subject();
    ProposalCard card(ProposalCard::Options{.proposal = proposal});

    // Rebuilt in the card's order: proposer and expiry are in each row, then decision and reason
    // if present. An undecided proposal ends after its expiry, without a trailing separator.
    QString history = QStringLiteral("proposed by anvik at ") + fmtTs(proposal.proposed_at()) +
                      QStringLiteral(" · expires ") + fmtTs(proposal.expires_at());
    if (decided) history += QStringLiteral(" · decided by bea at ") + fmtTs(proposal.decided_at());
    if (reasoned) history += QStringLiteral(" · \"checked with the account\"");
    QCOMPARE(labelText(card, QStringLiteral("proposal-history")), history);
    QCOMPARE(labelText(card, QStringLiteral("proposal-summary")), QStringLiteral("Remove Kitchen TV"));
    QCOMPARE(labelText(card, QStringLiteral("proposal-id")), QStringLiteral("prop-9"));
    QCOMPARE(card.findChild<ToneChip*>(QStringLiteral("proposal-action"))->label(),
             QStringLiteral("remove_device"));
    QCOMPARE(card.findChild<ToneChip*>(QStringLiteral("proposal-state"))->label(),
             decided ? QStringLiteral("approved") : QStringLiteral("proposed"));
    // Compares presence with the expected flag, so one line covers the rows with and without a
    // subject; without one the label must not exist, not merely be empty.
    QCOMPARE(card.findChild<QLabel*>(QStringLiteral("proposal-subject")) != nullptr, subject);
    if (subject)
      QCOMPARE(labelText(card, QStringLiteral("proposal-subject")), QStringLiteral("subject dev-7"));
    // Neither option was given, so the card must not hold empty containers for them.
    QVERIFY(!card.findChild<QWidget*>(QStringLiteral("proposal-refusal")));
    QVERIFY(!card.findChild<QWidget*>(QStringLiteral("proposal-controls")));
  }

  void proposalCardTakesRefusalAndControls() {
    ProposalCard bare(ProposalCard::Options{.proposal = fullProposal(), .decisionControls = {}});
    // An empty list of controls counts as none, and gives no container.
    QVERIFY(!bare.findChild<QWidget*>(QStringLiteral("proposal-controls")));

    auto* approve = new SecondaryButton(SecondaryButton::Options{.label = QStringLiteral("Approve")});
    approve->setObjectName(QStringLiteral("approve"));
    // Notices when the button is deleted, without keeping it alive.
    QPointer<QWidget> watched(approve);
    {
      // The card lives in its own block, so that the test can look at the button after the card is
      // gone.
      ProposalCard card(ProposalCard::Options{.proposal = fullProposal(),
                                              .decisionControls = {approve},
                                              .refusal = QStringLiteral("<i>self-approval</i> refused")});
      auto* controls = card.findChild<QWidget*>(QStringLiteral("proposal-controls"));
      QVERIFY(controls);
      // The button was made without a parent and now belongs to the card's container, so the
      // caller must not delete it or put it on the stack.
      QCOMPARE(approve->parentWidget(), controls);
      QVERIFY(card.findChild<QWidget*>(QStringLiteral("proposal-refusal")));
      const auto* refusal = card.findChild<QLabel*>(QStringLiteral("notice-title"));
      QCOMPARE(refusal->text(), QStringLiteral("<i>self-approval</i> refused"));
      // A refusal text is shown as it came, with its markup visible, like the device label in the
      // summary.
      QCOMPARE(refusal->textFormat(), Qt::PlainText);
    }
    // Null here means that the card deleted the button along with itself.
    QVERIFY(!watched);
  }
};

// Runs the private slots under a QApplication, which widgets and palettes need; the included moc
// file holds the meta-object of the class defined above.
QTEST_MAIN(DevicePresentationTest)
#include "device_presentation_test.moc"
