#pragma once

#include <QString>
#include <QTemporaryDir>

#include "update/tool_paths.h"

// Shell stand-ins for the macOS tools, written for one test: ditto unzips or copies, plutil reads
// a key from an XML Info.plist, codesign and xattr succeed, open records what it was asked to open.
class StandInTools final {
 public:
  StandInTools();

  ToolPaths paths() const;
  // Replaces a tool by a script body (the text after "#!/bin/sh").
  void replace(const QString& tool, const QString& body);
  // Every path open was asked to open, one a line.
  QString opened() const;

 private:
  QString path(const QString& tool) const { return m_dir.filePath(tool); }

  QTemporaryDir m_dir;
};
