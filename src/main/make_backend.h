#pragma once

#include <functional>
#include <memory>

#include <QByteArray>

#include "api/backend.h"
#include "ui/frame/demo_panel.h"

class Session;

// The backend the build chose and, with the demo, the panel of its marks and controls for the
// screens (null with the live service).
struct MadeBackend {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<DemoPanel> demo;
  // Work the backend leaves until the first frame is on screen; may be empty.
  std::function<void()> afterFirstFrame;
};

// The demo store, or the live service with the pinned authority. Only the chosen one is compiled,
// so a demo build carries no live service access.
MadeBackend makeBackend(Session* session, const QByteArray& certificateAuthority);
