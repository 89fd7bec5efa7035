#pragma once

#include <QString>
#include <QTemporaryDir>

#include "update/tool_paths.h"

// Shell stand-ins for the macOS tools, written for one test: ditto unzips or copies, plutil reads
// a key from an XML Info.plist, codesign and xattr succeed, open records what it was asked to open.
// sh is /bin/sh as an ordinary user would run it: run by root it drops the capabilities that let
// root write into read-only folders, so that a read-only folder stops it as it stops anyone else.
class StandInTools final {
 public:
  StandInTools();

  ToolPaths paths() const;
  // The same set of tools for a folder that holds them, as another process sees it.
  static ToolPaths pathsIn(const QString& dir);
  QString dir() const { return m_dir.path(); }
  // False when this process is root and sh cannot drop root's powers; then read-only folders
  // stop nothing and the tests that rely on them skip.
  static bool permissionsHold();
  // Replaces a tool by a script body (the text after "#!/bin/sh").
  void replace(const QString& tool, const QString& body);
  // Every path open was asked to open, one a line.
  QString opened() const;
  // A process id that no longer runs: the hand-off helper waits for it to end.
  static qint64 finishedProcessId();

 private:
  QString path(const QString& tool) const { return m_dir.filePath(tool); }

  QTemporaryDir m_dir;
};
