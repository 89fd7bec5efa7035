#pragma once

#include <QString>

class QWidget;

struct AppMainOptions {
  // The pinned certificate authority inside the program's resources.
  QString certificateAuthority = QStringLiteral(":/assets/varnet-ca.crt");
};

// The program's start sequence; the host calls it once and puts the returned view into its window.
// When the start fails the view is empty and the reason is written to the error output: the program
// never falls back to the system's trust roots.
QWidget* appMain(const AppMainOptions& options = {});
