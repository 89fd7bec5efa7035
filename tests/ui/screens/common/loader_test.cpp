/*
 * Drives Loader through a backend that holds its calls, so a test picks the moment and order in
 * which loads are answered or refused. Creating a loader already starts one load, which is why
 * tests take backend.held.last() straight after makeLoader(). The tests then check what stays on
 * show after a failure, how a retry recovers, and that a deleted loader's answer reaches nobody.
 */
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ui/controls/styled_label.h"
#include "ui/screens/common/error_pane.h"
#include "ui/screens/common/loader.h"
#include "ui/screens/held_assurance.h"

namespace pb = varnet::activation::v1;

namespace {

pb::Release releaseOf(const char* version) {
  pb::Release release;
  release.set_running_version(version);
  return release;
}

}  // namespace

class LoaderTest final : public QObject {
  Q_OBJECT

 private:
  int m_builds = 0;

  // Adds the loader to the parent's layout, which is created once and reused, so a second loader
  // can be made on the same host after the first is deleted.
  Loader<pb::Release>* makeLoader(HeldBackend& backend, QWidget* parent) {
    if (!parent->layout()) new QVBoxLayout(parent);
    parent->resize(600, 400);
    auto* loader = new Loader<pb::Release>(
        &backend, [](AssuranceApi& api) { return api.getRelease(); },
        [this](const pb::Release& release, std::function<void()>) {
          // Counts runs of the content builder, which shows whether a late or repeated answer
          // built the widget again.
          ++m_builds;
          auto* label = new StyledLabel(QString::fromStdString(release.running_version()));
          label->setObjectName(QStringLiteral("built"));
          return label;
        },
        parent);
    parent->layout()->addWidget(loader);
    return loader;
  }

 private slots:
  void init() { m_builds = 0; }

  void aFailedReloadKeepsTheOldValueSilently() {
    HeldBackend backend;
    QWidget host;
    auto* loader = makeLoader(backend, &host);
    host.show();
    backend.held.last()->answer(releaseOf("1.0"));
    QTRY_VERIFY(loader->content());
    // Kept to compare identity later: a rebuild would put a new label here even if its text were
    // equal.
    QWidget* content = loader->content();

    loader->reload();
    QCOMPARE(int(backend.held.calls.size()), 2);
    QSignalSpy failed(loader, &LoaderBase::failed);
    backend.held.last()->fail(ApiException(14, QStringLiteral("gone")));
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(loader->content(), content);
    QVERIFY(content->isVisible());
    QVERIFY(!loader->findChild<ErrorPane*>());
    QCOMPARE(loader->value()->running_version(), "1.0");
    QVERIFY(loader->error());
  }

  void aFirstFailureShowsTheErrorPaneWhoseRetryLoadsOnce() {
    HeldBackend backend;
    QWidget host;
    auto* loader = makeLoader(backend, &host);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    backend.held.last()->fail(ApiException(14, QStringLiteral("gone")));
    QTRY_VERIFY(loader->findChild<ErrorPane*>());
    auto* retry = loader->findChild<QWidget*>(QStringLiteral("error-retry"));
    QTRY_VERIFY(retry->isVisible());
    QTest::mouseClick(retry, Qt::LeftButton);
    QCOMPARE(int(backend.held.calls.size()), 2);
    // A retry while the load runs starts nothing.
    QTest::mouseClick(retry, Qt::LeftButton);
    // Reload is held to the same rule as the button: the count stays at 2, the first load and one
    // retry.
    loader->reload();
    QCOMPARE(int(backend.held.calls.size()), 2);
    backend.held.last()->answer(releaseOf("2.0"));
    QTRY_VERIFY(loader->content());
    QTRY_VERIFY(!loader->findChild<ErrorPane*>());
    QVERIFY(!loader->error());
    QCOMPARE(m_builds, 1);
  }

  void aReplacedLoadersLateAnswerIsDropped() {
    HeldBackend backend;
    QWidget host;
    auto* first = makeLoader(backend, &host);
    // Taken before the second loader exists, since last() would then name that loader's call.
    HeldCall* firstCall = backend.held.last();
    delete first;
    auto* second = makeLoader(backend, &host);
    backend.held.last()->answer(releaseOf("new"));
    QTRY_VERIFY(second->content());
    firstCall->answer(releaseOf("old"));
    // Gives the old answer its chance to arrive; without this the checks could pass merely because
    // nothing had run yet.
    QCoreApplication::processEvents();
    QCOMPARE(m_builds, 1);
    QCOMPARE(second->value()->running_version(), "new");
  }
};

QTEST_MAIN(LoaderTest)
#include "loader_test.moc"
