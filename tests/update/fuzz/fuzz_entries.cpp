/*
 * Feeds raw bytes to the manifest verifier, the payload reader and the archive guard, and turns a
 * broken promise into a trap. A ManifestException is a proper answer as long as it carries a
 * message; other exceptions escape to the caller. The link check puts real links on disk and holds
 * the guard's verdict against realpath.
 */
#include "fuzz_entries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "update/archive_guard.h"
#include "update/manifest_exception.h"
#include "update/manifest_verifier.h"

namespace UpdateFuzz {

namespace {

// The public key of RFC 8032's first test vector; the seed envelopes are signed with its secret.
const QString kTrustedKey = QStringLiteral("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=");

void readEntry(const Manifest& manifest) {
  try {
    if (const auto entry = manifest.app(QStringLiteral("orvel"))) {
      // An entry handed out must already be checked: 64 characters are the 32 bytes of a SHA-256
      // in hex.
      if (entry->latest.zipSize < 1 || entry->latest.zipSha256.size() != 64) __builtin_trap();
    }
  } catch (const ManifestException& e) {
    if (e.message().isEmpty()) __builtin_trap();
  }
}

// A name the scratch folder may hold: up to three plain parts, none of them a link already, so that
// laying it out never writes outside the folder.
bool layOut(const QByteArray& root, const QByteArray& name, const QByteArray& target) {
  const QList<QByteArray> parts = name.split('/');
  if (parts.size() > 3 || target.isEmpty() || target.contains('\0')) return false;
  QByteArray path = root;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QByteArray& part = parts.at(i);
    if (part.isEmpty() || part == "." || part == ".." || part.size() > 16) return false;
    for (const char c : part) {
      if (!QChar::isLetterOrNumber(static_cast<uchar>(c)) && c != '.' && c != '_' && c != '-') return false;
    }
    path += '/' + part;
    struct stat info {};
    // lstat sees the link itself; stat would report a linked folder as a plain one, and the next
    // part would land wherever it points.
    const bool exists = ::lstat(path.constData(), &info) == 0;
    if (i + 1 < parts.size()) {
      if (exists && !S_ISDIR(info.st_mode)) return false;
      if (!exists && ::mkdir(path.constData(), 0700) != 0) return false;
    } else if (exists) {
      return false;
    }
  }
  return ::symlink(target.constData(), path.constData()) == 0;
}

}  // namespace

void envelope(const QByteArray& document) {
  const ManifestVerifier verifier({{QStringLiteral("apps-1"), kTrustedKey}});
  try {
    readEntry(verifier.verify(QString::fromUtf8(document)));
  } catch (const ManifestException& e) {
    if (e.message().isEmpty()) __builtin_trap();
  }
}

void payload(const QByteArray& bytes) {
  try {
    readEntry(ManifestVerifier::readPayload(bytes));
  } catch (const ManifestException& e) {
    if (e.message().isEmpty()) __builtin_trap();
  }
}

void directory(const QByteArray& archive) {
  QByteArray bytes = archive;
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  if (const auto refused = ArchiveGuard::refusal(device); refused && refused->isEmpty()) __builtin_trap();
}

void links(const QByteArray& layout) {
  QTemporaryDir scratch;
  if (!scratch.isValid()) return;
  // realpath returns a path free of links, so root must be canonical too, or the prefix check
  // below would trap on a temporary folder reached through a link. The extra level puts a target
  // such as ".." outside root.
  const QByteArray root = QFile::encodeName(QDir(scratch.path()).canonicalPath()) + "/staging";
  if (::mkdir(root.constData(), 0700) != 0) return;
  QList<QByteArray> made;
  for (const QByteArray& line : layout.split('\n').mid(0, 12)) {
    const qsizetype tab = line.indexOf('\t');
    // A tab at 0 means an empty name, -1 no tab at all; both skip the line.
    if (tab > 0 && layOut(root, line.left(tab), line.mid(tab + 1))) made.append(line.left(tab));
  }
  if (ArchiveGuard::escapingLink(QFile::decodeName(root))) return;
  // Passed: every link the system can resolve must resolve inside.
  for (const QByteArray& name : made) {
    char resolved[PATH_MAX];
    // Dangling links and loops do not resolve, so they lead nowhere outside.
    if (!::realpath((root + '/' + name).constData(), resolved)) continue;
    const QByteArray real(resolved);
    // The added slash keeps a neighbour such as "staging2" from counting as inside.
    if (real != root && !real.startsWith(root + '/')) __builtin_trap();
  }
}

}  // namespace UpdateFuzz
