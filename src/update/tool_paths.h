#pragma once

#include <QString>

// The operating system's tools the installer and the helper run, always by absolute path.
// ditto, xattr, plutil, codesign and open exist only on macOS. Where they are empty, the installer
// does their work itself (see BundleTools) and the helper copies with "cp -a" and opens the new
// copy by starting its executable with setsid, in a session of its own.
struct ToolPaths {
  QString ditto;
  QString xattr;
  QString plutil;
  QString codesign;
  QString chmod;
  QString open;
  QString sh;
  QString cp{};
  QString setsid{};

  // True when the macOS tools are given; false for the installer's own layer.
  bool macTools() const { return !ditto.isEmpty(); }

  static ToolPaths system();
};
