#pragma once

#include <chrono>

#include "core/session.h"
#include "fake/fake_backend.h"
#include "main/home_pages_factory.h"
#include "main/varnet_app.h"
#include "ui/demo/fake_demo_panel.h"

// The whole demo console as the program makes it, on the sign-in screen, with a backend that
// answers at once. Members go in reverse order: the console first, the session last.
struct DemoConsole {
  DemoConsole()
      : backend(FakeBackend::Options{.session = &session, .latency = std::chrono::milliseconds(0)}),
        panel(signedInThrough(session, backend)),
        app(VarnetApp::Options{
            .session = &session, .backend = &backend, .demo = &panel, .pages = homePages()}) {
    app.resize(1100, 760);
    app.show();
  }

  // The session signs in through the backend's sign-in client, as the program wires them.
  static FakeBackend* signedInThrough(Session& session, FakeBackend& backend) {
    session.setAuth(backend.auth());
    return &backend;
  }

  Session session;
  FakeBackend backend;
  FakeDemoPanel panel;
  VarnetApp app;
};
