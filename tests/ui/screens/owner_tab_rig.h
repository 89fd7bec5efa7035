#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "core/api_exception.h"
#include "core/service_mode.h"
#include "core/shell_navigation.h"
#include "fake/fake_demo.h"
#include "support/steered_assurance.h"
#include "ui/controls/toast_host.h"
#include "ui/frame/app_context.h"

// One tab of the owner's console on the demo backend (no latency), signed in as an owner, inside a
// toast host, with the test's hand on the assurance service.
class OwnerTabRig {
 public:
  using Factory = std::function<QWidget*(const AppContext&)>;

  explicit OwnerTabRig(const QString& user = QStringLiteral("cadmo"),
                       const QString& operatorId = QStringLiteral("demo-a")) {
    QVERIFY(demo.signIn(operatorId, user));
    backend = std::make_unique<SteeredAssuranceBackend>(&demo.backend);
  }

  AppContext context() {
    return AppContext{
        .session = &demo.session, .serviceMode = &mode, .backend = backend.get(), .navigation = &navigation};
  }

  // Creates the tab through its factory and shows it.
  template <class T>
  T* open(const Factory& factory, QSize size = {1000, 800}) {
    QWidget* tab = factory(context());
    host.setContent(tab);
    host.resize(size);
    host.show();
    return qobject_cast<T*>(tab);
  }

  SteeredAssurance& api() { return backend->assuranceApi; }
  QString toastText() const { return host.hasToast() ? host.currentToast()->message : QString(); }

  FakeDemo demo;
  std::unique_ptr<SteeredAssuranceBackend> backend;
  ServiceMode mode;
  ShellNavigation navigation{&demo.session};
  ToastHost host;
};

inline std::exception_ptr refusalOf(
    int code, varnet::activation::v1::ErrorReason reason = varnet::activation::v1::ERROR_REASON_UNSPECIFIED) {
  return std::make_exception_ptr(ApiException(code, QStringLiteral("refused by the test"), reason));
}

// A visible widget named key in any open window (dialogs included).
template <class T = QWidget>
T* findShown(const QString& key) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* self = qobject_cast<T*>(top); self && top->objectName() == key) return self;
    for (T* found : top->findChildren<T*>(key))
      if (found->isVisible()) return found;
  }
  return nullptr;
}
