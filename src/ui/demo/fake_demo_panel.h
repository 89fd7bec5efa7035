#pragma once

#include "ui/frame/demo_panel.h"

class FakeBackend;

// The demo backend's marks and controls, as the screens ask for them.
class FakeDemoPanel final : public DemoPanel {
 public:
  explicit FakeDemoPanel(FakeBackend* backend) : m_backend(backend) {}

  QWidget* createBanner() override;
  QWidget* createIdentities() override;
  QWidget* createControls() override;

 private:
  FakeBackend* m_backend;
};
