#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// The signature of a bundle where macOS code signing does not exist: a list of every file and link
// in the bundle with its SHA-256 (files) or target (links), in Contents/_CodeSignature/files.json,
// and beside it a detached Ed25519 signature of the list's exact bytes (standard base64), made with
// one of the keys that sign the update manifest. The list names that key; the key id stands for the
// maker's signing identity. Everything here reads files and is meant for a worker thread.
class BundleSignature final {
 public:
  static constexpr const char* kListPath = "Contents/_CodeSignature/files.json";
  static constexpr const char* kSignaturePath = "Contents/_CodeSignature/files.json.sig";

  struct File {
    QString path;          // relative to the bundle, "/"-separated
    QByteArray sha256{};   // lower-case hex; empty for a link
    QString linkTarget{};  // a link's target as written; empty for a file
    bool executable = false;

    bool operator==(const File&) const = default;
  };

  // Every file and link of the bundle but the list and its signature, sorted by path; a special
  // file (a device, a pipe) or an unreadable one gives none and the reason in problem.
  static std::optional<QList<File>> scan(const QString& bundle, QString* problem);
  // The list's document for these files, signed by keyId.
  static QByteArray listDocument(const QList<File>& files, const QString& keyId);
  // Why the bundle does not match its signed list, as a short reason ("Contents/MacOS/orvel was
  // changed"), or none when every file is as signed. trustedKeys maps key ids to base64 public keys.
  static std::optional<QString> refusal(const QString& bundle, const QMap<QString, QString>& trustedKeys);
};
