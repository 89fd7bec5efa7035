#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes small stored (uncompressed) zip archives byte by byte, so a test can hold entries no
// well-behaved zip tool would write: "..", absolute names, links that point out.
class TestZip final {
 public:
  struct Entry {
    QString name;       // a trailing "/" makes a folder
    QByteArray data{};  // a link's target when link is true
    bool link = false;
    quint32 mode = 0;          // Unix mode with its file type; 0: from name and link
    qint64 declaredSize = -1;  // unpacked size the directory declares; -1: the data's size
    bool zip64Size = false;    // the declared size in a zip64 extra field
  };

  static QByteArray build(const QList<Entry>& entries);
  static bool write(const QString& path, const QList<Entry>& entries);
  // A minimal bundle's entries: <name>/Contents/Info.plist and its executable.
  static QList<Entry> bundle(const QString& name, const QString& bundleId, const QString& version);
  static QByteArray infoPlist(const QString& bundleId, const QString& version);
};
