/*
 * Creates each demo widget on request, without a parent, and passes on the backend or its store
 * where one is needed.
 */
#include "ui/demo/fake_demo_panel.h"

#include "fake/fake_backend.h"
#include "ui/demo/fake_backend_banner.h"
#include "ui/demo/fake_controls.h"
#include "ui/demo/fake_identities.h"

QWidget* FakeDemoPanel::createBanner() {
  return new FakeBackendBanner();
}

QWidget* FakeDemoPanel::createIdentities() {
  return new FakeIdentities(m_backend);
}

QWidget* FakeDemoPanel::createControls() {
  return new FakeControls(m_backend->store());
}
