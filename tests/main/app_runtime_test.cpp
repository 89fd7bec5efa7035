/*
 * Checks that AppRuntime joins its session to its backend: the session has no auth until
 * createBackend is called, and afterwards has the backend's own.
 */
#include <QTest>

#include "api/backend.h"
#include "core/build_config.h"
#include "core/session.h"
#include "main/app_runtime.h"

class AppRuntimeTest final : public QObject {
  Q_OBJECT

 private slots:
  void theSessionSignsInThroughTheBackendFromTheStart() {
    AppRuntime runtime;
    Session* session = runtime.createSession();
    QVERIFY(!session->auth());
    Backend* backend = runtime.createBackend(QByteArray("certificate authority"));
    QCOMPARE(session->auth(), backend->auth());
    // The demo's marks come with the demo backend only.
    QCOMPARE(runtime.demoPanel() != nullptr, buildconfig::kUseFakeBackend);
    // Compared with the build flag, so the test holds for demo and live builds alike.
    QCOMPARE(backend->isLive(), !buildconfig::kUseFakeBackend);
  }
};

QTEST_MAIN(AppRuntimeTest)
#include "app_runtime_test.moc"
