/*
 * Checks two widgets of the demo build: the banner that marks the simulated backend, and the card
 * that lists the identities one can sign in with. The card gets its text from a FakeBackend, which
 * in turn sits on a Session and a FakeStore, so the tests build that chain in order and read the
 * finished labels by object name. One test uses the store's built-in world and the other supplies
 * its own, which shows that the lists come from the store and are not fixed text.
 */
#include <QImage>
#include <QTest>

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
    // Samples near the top right corner, away from the text. The image's own width is used because
    // a grab on a high-density screen has more than 640 pixels across.
    QCOMPARE(image.pixelColor(image.width() - 2, 2), QColor::fromRgba(0xFFFFB300));
  }

  void identitiesListTheDemoOperatorsAndUsers() {
    Session session;
    // With no world given, the store supplies the operators and users expected below. Ticking and
    // simulated activity are off so that nothing changes during the test.
    FakeStore store(
        FakeStoreOptions{.clock = {}, .autoTick = false, .simulateActivity = false, .world = std::nullopt});
    // The backend gets plain pointers, so the session and store are declared first and thus
    // destroyed after it.
    FakeBackend backend(FakeBackend::Options{.session = &session, .store = &store});
    FakeIdentities card(&backend);
    // A missing label gives an empty string, so the comparison fails with a readable difference
    // instead of a null dereference.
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

  void identitiesFollowTheStoresOwnOperatorsAndUsers() {
    FakeWorld world;
    varnet::activation::v1::Operator zenith;
    zenith.set_id("demo-z");
    zenith.set_name("Zenith Cable");
    // The expected line names demo-z alone, so a default FakeWorld has to start without operators.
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
    // The suffix follows the role, not the name: the witness gets it and the agent does not, as in
    // the built-in world.
    QCOMPARE(card.findChild<StyledLabel*>(QStringLiteral("fake-identities-users"))->text(),
             QStringLiteral("Users: yann (agent), zora (witness, owner's console)."));
  }
};

QTEST_MAIN(FakeBackendBannerTest)
#include "fake_backend_banner_test.moc"
