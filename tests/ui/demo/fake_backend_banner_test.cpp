#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QTextDocument>

#include "core/session.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"
#include "ui/controls/styled_label.h"
#include "ui/demo/fake_backend_banner.h"
#include "ui/demo/fake_identities.h"

class FakeBackendBannerTest final : public QObject {
  Q_OBJECT

 private slots:
  void bannerIsAmberWithItsFixedText() {
    FakeBackendBanner banner;
    banner.resize(640, banner.sizeHint().height());
    QCOMPARE(banner.objectName(), QStringLiteral("fake-backend-banner"));
    auto* text = banner.findChild<StyledLabel*>(QStringLiteral("banner-text"));
    QVERIFY(text);
    QCOMPARE(text->text(),
             QStringLiteral("FAKE BACKEND — no server. Everything on this screen is simulated in memory."));
    const QImage image = banner.grab().toImage();
    QCOMPARE(image.pixelColor(image.width() - 2, 2), QColor::fromRgba(0xFFFFB300));
  }

  void identitiesListTheDemoOperatorsAndUsers() {
    Session session;
    FakeStore store(
        FakeStoreOptions{.clock = {}, .autoTick = false, .simulateActivity = false, .world = std::nullopt});
    FakeBackend backend(FakeBackend::Options{.session = &session, .store = &store});
    FakeIdentities card(&backend);
    auto text = [&card](const char* name) {
      auto* label = card.findChild<StyledLabel*>(QLatin1String(name));
      return label ? label->text() : QString();
    };
    QCOMPARE(text("fake-identities-title"), QStringLiteral("Fake identities"));
    QCOMPARE(text("fake-identities-operators"),
             QStringLiteral("Operators: demo-a (Aurora Cable), demo-b (Borealis Fibre)"));
    QCOMPARE(text("fake-identities-users"),
             QStringLiteral(
                 "Users: anvik (agent), borel (approver), cadmo (auditor, owner's console), dessa (witness, "
                 "owner's console)."));
    QCOMPARE(text("fake-identities-passwords"),
             QStringLiteral("Any non-empty password; any 6-digit TOTP code."));
    QCOMPARE(text("fake-identities-policy"),
             QStringLiteral("demo-a requires an approver for activations; demo-b does not."));
    QVERIFY(!backend.isLive());
  }

  // The lines hold no text document until the pointer comes to them; then a drag selects, from
  // the press on, whether the pointer entered first or not.
  void identitiesAreSelectedWithTheMouseAndCostNothingUntilPointedAt_data() {
    QTest::addColumn<bool>("entersFirst");
    QTest::newRow("press without an entry") << false;
    QTest::newRow("pointer enters, then presses") << true;
  }
  void identitiesAreSelectedWithTheMouseAndCostNothingUntilPointedAt() {
    QFETCH(bool, entersFirst);
    Session session;
    FakeStore store(
        FakeStoreOptions{.clock = {}, .autoTick = false, .simulateActivity = false, .world = std::nullopt});
    FakeBackend backend(FakeBackend::Options{.session = &session, .store = &store});
    FakeIdentities card(&backend);
    card.resize(420, card.heightForWidth(420));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    auto* label = card.findChild<StyledLabel*>(QStringLiteral("fake-identities-users"));
    QVERIFY(label);
    for (auto* line : card.findChildren<StyledLabel*>()) {
      QVERIFY2(!line->findChild<QTextDocument*>(), qPrintable(line->objectName()));
      QCOMPARE(line->focusPolicy(), Qt::NoFocus);
    }
    if (entersFirst) {
      QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), label->mapToGlobal(QPointF(4, 4)));
      QApplication::sendEvent(label, &enter);
      QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    const QPoint from(2, label->height() / 2);
    const QPoint to(label->width() - 2, label->height() / 2);
    QTest::mousePress(label, Qt::LeftButton, {}, from);
    QTest::mouseMove(label, to);
    QTest::mouseRelease(label, Qt::LeftButton, {}, to);
    QVERIFY(label->hasSelectedText());
    QVERIFY2(label->text().contains(label->selectedText()), qPrintable(label->selectedText()));
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    // The others are still plain until they are pointed at.
    QVERIFY(
        !card.findChild<StyledLabel*>(QStringLiteral("fake-identities-policy"))->findChild<QTextDocument*>());
  }

  void identitiesFollowTheStoresOwnOperatorsAndUsers() {
    FakeWorld world;
    varnet::activation::v1::Operator zenith;
    zenith.set_id("demo-z");
    zenith.set_name("Zenith Cable");
    world.operators.append(zenith);
    world.users = {
        FakeUser{.name = QStringLiteral("yann"), .role = QStringLiteral("agent"), .address = {}},
        FakeUser{.name = QStringLiteral("zora"), .role = QStringLiteral("witness"), .address = {}},
    };
    Session session;
    FakeStore store(FakeStoreOptions{
        .clock = {}, .autoTick = false, .simulateActivity = false, .world = std::move(world)});
    FakeBackend backend(FakeBackend::Options{.session = &session, .store = &store});
    FakeIdentities card(&backend);
    QCOMPARE(card.findChild<StyledLabel*>(QStringLiteral("fake-identities-operators"))->text(),
             QStringLiteral("Operators: demo-z (Zenith Cable)"));
    QCOMPARE(card.findChild<StyledLabel*>(QStringLiteral("fake-identities-users"))->text(),
             QStringLiteral("Users: yann (agent), zora (witness, owner's console)."));
  }
};

QTEST_MAIN(FakeBackendBannerTest)
#include "fake_backend_banner_test.moc"
