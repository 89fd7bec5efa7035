#include <dlfcn.h>

#include <QTest>

// The shipped App and the live module as the program loads them, with nothing of the tests' AppDev
// in the process: App first, its exports in the process's scope, then the module, every symbol
// bound at once. A symbol the module takes from App that App does not export fails the opening.
class LiveModuleBindingTest final : public QObject {
  Q_OBJECT

 private slots:
  void theModuleFindsEverythingItUsesOfAppInAppsExports() {
    void* app = dlopen(ORVEL_APP_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    QVERIFY2(app, dlerror());
    void* module = dlopen(ORVEL_LIVE_MODULE, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(module, dlerror());
    QVERIFY2(dlsym(module, "orvelCreateLiveBackend"), dlerror());
  }
};

QTEST_GUILESS_MAIN(LiveModuleBindingTest)
#include "live_module_binding_test.moc"
