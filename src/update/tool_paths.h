#pragma once

#include <QString>

// The operating system's tools the installer and the helper run, always by absolute path.
struct ToolPaths {
  QString ditto;
  QString xattr;
  QString plutil;
  QString codesign;
  QString chmod;
  QString open;
  QString sh;

  static ToolPaths system();
};
