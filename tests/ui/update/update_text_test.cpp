/*
 * Checks the updater's wording, its font and colours, and the rules for which part of the update
 * layer shows. The wording and layer checks are table driven: a slot ending in _data fills rows,
 * and Qt Test runs the slot of the same name once per row, fetching columns by name. The layer
 * rows build their state straight from flags, so no window or running update is involved. Font
 * metrics need a GUI application object, so the test runs under QTEST_MAIN.
 */
#include <QApplication>
#include <QFontMetricsF>
#include <QtTest>

#include "ui/update/update_layer_state.h"
#include "ui/update/update_palette.h"
#include "ui/update/update_text.h"

// Lets both enums travel as columns of test data, which Qt Test stores through QMetaType.
Q_DECLARE_METATYPE(UpdatePhase)
Q_DECLARE_METATYPE(UpdateNeed)

class UpdateTextTest final : public QObject {
  Q_OBJECT

 private slots:
  void progressLine_data() {
    QTest::addColumn<UpdatePhase>("phase");
    QTest::addColumn<double>("fraction");  // negative: none
    QTest::addColumn<QString>("text");
    QTest::newRow("idle") << UpdatePhase::Idle << -1.0 << QString();
    QTest::newRow("checking") << UpdatePhase::Checking << -1.0 << QStringLiteral("Checking…");
    QTest::newRow("no progress yet") << UpdatePhase::Downloading << -1.0 << QStringLiteral("Downloading… 0%");
    QTest::newRow("zero") << UpdatePhase::Downloading << 0.0 << QStringLiteral("Downloading… 0%");
    // 0.125 is exact in binary and gives 12.5 percent, so the row pins rounding upwards: cutting
    // off would give 12, and so would rounding to the even neighbour.
    QTest::newRow("a half rounds up")
        << UpdatePhase::Downloading << 0.125 << QStringLiteral("Downloading… 13%");
    QTest::newRow("below a half") << UpdatePhase::Downloading << 0.124 << QStringLiteral("Downloading… 12%");
    QTest::newRow("whole") << UpdatePhase::Downloading << 1.0 << QStringLiteral("Downloading… 100%");
    QTest::newRow("verifying") << UpdatePhase::Verifying << -1.0 << QStringLiteral("Checking the update…");
    QTest::newRow("installing") << UpdatePhase::Installing << -1.0 << QStringLiteral("Restarting…");
  }

  void progressLine() {
    QFETCH(UpdatePhase, phase);
    QFETCH(double, fraction);
    QFETCH(QString, text);
    // A negative cell becomes an empty optional while 0.0 stays a real value, so "no progress yet"
    // and "zero" send different inputs and must give the same text.
    const std::optional<double> progress = fraction < 0 ? std::nullopt : std::optional(fraction);
    QCOMPARE(UpdateText::progress(phase, progress), text);
  }

  // A store that announces an empty archive divides by zero; the line must still read as a number.
  void downloadOfNothingAnnouncedReadsZero() {
    // Every ordered comparison with NaN is false, so a plain range check can let it through, and
    // converting it to an integer is undefined.
    QCOMPARE(UpdateText::progress(UpdatePhase::Downloading, std::nan("")), QStringLiteral("Downloading… 0%"));
  }

  void title() {
    QCOMPARE(UpdateText::title(QStringLiteral("Orvel"), QStringLiteral("1.1.0")),
             QStringLiteral("Orvel 1.1.0 is available"));
  }

  // The percentage changes under the operator's eyes; with proportional digits the line jitters.
  void digitsShareOneWidth() {
    const QFontMetricsF metrics(UpdateText::font());
    // Zero is the reference; the other nine digits must advance by the same width.
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
      QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), zero);
    QCOMPARE(UpdateText::font().pixelSize(), 13);
  }

  // The two palettes differ only in their Window colour, lightness 32 against 240, so that role
  // alone must decide between dark and light.
  void paletteFollowsTheLightness() {
    QPalette night;
    night.setColor(QPalette::Window, QColor(0xFF202020));
    QPalette day;
    day.setColor(QPalette::Window, QColor(0xFFF0F0F0));
    QVERIFY(UpdatePalette::from(night).dark);
    QVERIFY(!UpdatePalette::from(day).dark);
    for (const UpdatePalette& palette : {UpdatePalette::from(night), UpdatePalette::from(day)}) {
      // The values are in AARRGGBB order; the leading FF means opaque.
      QCOMPARE(palette.accent.rgba(), 0xFF0A84FFu);
      QCOMPARE(palette.danger.rgba(), 0xFFFF453Au);
      // Text is readable on its background in both.
      QVERIFY(std::abs(palette.text.lightness() - palette.background.lightness()) > 150);
    }
  }

  // Which part of the layer shows, over every combination that can reach it.
  void layerShows_data() {
    QTest::addColumn<UpdateNeed>("need");
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<bool>("info");
    QTest::addColumn<bool>("error");
    QTest::addColumn<UpdatePhase>("phase");
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("offer");
    QTest::addColumn<bool>("blocking");
    using P = UpdatePhase;
    using N = UpdateNeed;
    // Values follow the order of the columns above; the last three are the expected card, offer
    // and blocking.
    QTest::newRow("nothing") << N::None << false << false << false << false << P::Idle << false << false
                             << false;
    QTest::newRow("offer") << N::Optional << true << false << false << false << P::Idle << true << true
                           << false;
    QTest::newRow("offer while downloading")
        << N::Optional << true << false << false << false << P::Downloading << true << true << false;
    QTest::newRow("offer put off") << N::Optional << true << true << false << false << P::Idle << false
                                   << false << false;
    QTest::newRow("put off, checking")
        << N::Optional << true << true << false << false << P::Checking << false << false << false;
    // Putting an offer off hides the card, but an error brings the card back without the offer.
    QTest::newRow("put off with an error")
        << N::Optional << true << true << false << true << P::Idle << true << false << false;
    QTest::newRow("optional without a release")
        << N::Optional << false << false << false << false << P::Idle << false << false << false;
    QTest::newRow("info") << N::None << false << false << true << false << P::Idle << true << false << false;
    // Info keeps its card during a check, whereas the error rows below show one only in the idle
    // phase.
    QTest::newRow("info while checking")
        << N::None << false << false << true << false << P::Checking << true << false << false;
    QTest::newRow("error when idle") << N::None << false << false << false << true << P::Idle << true << false
                                     << false;
    QTest::newRow("error while checking")
        << N::None << false << false << false << true << P::Checking << false << false << false;
    QTest::newRow("error while downloading")
        << N::None << false << false << false << true << P::Downloading << false << false << false;
    // A mandatory update takes over the whole layer: even with info and an error set there is no
    // card.
    QTest::newRow("mandatory") << N::Mandatory << true << false << true << true << P::Idle << false << false
                               << true;
    // Blocking does not wait for a release to be known.
    QTest::newRow("mandatory without a release")
        << N::Mandatory << false << false << false << false << P::Checking << false << false << true;
  }

  void layerShows() {
    QFETCH(UpdateNeed, need);
    QFETCH(bool, release);
    QFETCH(bool, dismissed);
    QFETCH(bool, info);
    QFETCH(bool, error);
    QFETCH(UpdatePhase, phase);
    const UpdateLayerState state{.need = need,
                                 .hasRelease = release,
                                 .dismissed = dismissed,
                                 .hasInfo = info,
                                 .hasError = error,
                                 .phase = phase};
    // QTEST fetches the expected value from the named column itself, so these three columns have
    // no QFETCH above.
    QTEST(state.card(), "card");
    QTEST(state.offer(), "offer");
    QTEST(state.blocking(), "blocking");
  }
};

QTEST_MAIN(UpdateTextTest)
#include "update_text_test.moc"
