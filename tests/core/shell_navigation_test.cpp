/*
 * Checks that selecting a destination in ShellNavigation emits chosen every time but changed only
 * when the key differs, so a listener can still react to a repeated choice.
 */
#include <QSignalSpy>
#include <QTest>

#include "core/session.h"
#include "core/shell_navigation.h"

class ShellNavigationTest final : public QObject {
  Q_OBJECT

 private slots:
  void everyChoiceIsAnnouncedButOnlyANewKeyChangesIt() {
    Session session;
    ShellNavigation navigation(&session);
    QSignalSpy changed(&navigation, &ShellNavigation::changed);
    QSignalSpy chosen(&navigation, &ShellNavigation::chosen);
    // An empty key is the state before the first select, not an error.
    QCOMPARE(navigation.key(), QString());

    navigation.select(QStringLiteral("devices"));
    navigation.select(QStringLiteral("devices"));
    QCOMPARE(navigation.key(), QStringLiteral("devices"));
    QCOMPARE(changed.count(), 1);
    // Choosing the destination already shown still counts: it closes pages pushed over it.
    QCOMPARE(chosen.count(), 2);

    navigation.select(QStringLiteral("settings"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(chosen.count(), 3);
  }
};

QTEST_GUILESS_MAIN(ShellNavigationTest)
#include "shell_navigation_test.moc"
