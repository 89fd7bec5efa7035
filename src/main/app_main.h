#pragma once

#include <functional>

#include <QString>

class QWidget;
class Updater;

struct AppMainOptions {
  // The pinned certificate authority inside the program's resources.
  QString certificateAuthority = QStringLiteral(":/assets/varnet-ca.crt");
  // Makes and registers the updater in place of this build's own (a test host's store, key and
  // tools); the program itself leaves it empty.
  std::function<Updater*()> installUpdater;
};

// The program's start sequence; the host calls it once and puts the returned view into its window.
// When the start fails the view is empty and the reason is written to the error output: the program
// never falls back to the system's trust roots.
QWidget* appMain(const AppMainOptions& options = {});
