/*
 * Making and checking a signed file list rest on the same directory walk, so hashes and path
 * spellings come out alike on both sides. For making, the walk's result is rendered to JSON bytes
 * ready for signing. For checking, the stored list and signature are read, the signature is
 * verified over the raw bytes, and after that the parsed list is compared with a new walk in both
 * directions. Nothing is kept between calls.
 */
#include "update/bundle_signature.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "update/ed25519.h"
#include "update/manifest_verifier.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kMaxListBytes = 16 * 1024 * 1024;
constexpr qint64 kSlice = 1024 * 1024;

// An empty slice means either the end of the file or a failed read, so the error state is looked
// at after the loop; without that a half-read file would get a digest.
std::optional<QByteArray> sha256Of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (QByteArray slice = file.read(kSlice); !slice.isEmpty(); slice = file.read(kSlice)) hash.addData(slice);
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return hash.result().toHex();
}

// A file that is absent, over the limit or really empty gives the same empty result, which refusal
// treats as no signed list.
QByteArray readSmall(const QString& path, qint64 limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > limit) return {};
  return file.read(limit);
}

std::optional<QList<BundleSignature::File>> listed(const QByteArray& document) {
  Json list;
  try {
    list = Json::parse(document.toStdString());
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  // On a value that is not an object, find gives end(), so it may run before the is_object() test.
  const auto files = list.find("files");
  if (!list.is_object() || files == list.end() || !files->is_array()) return std::nullopt;
  QList<BundleSignature::File> result;
  for (const Json& item : *files) {
    if (!item.is_object() || !item.contains("path") || !item["path"].is_string()) return std::nullopt;
    BundleSignature::File file{.path = QString::fromStdString(item["path"].get<std::string>())};
    // An item with "link" keeps an empty sha256 and executable false, just as scan fills a link,
    // so the two compare equal.
    if (item.contains("link")) {
      if (!item["link"].is_string()) return std::nullopt;
      file.linkTarget = QString::fromStdString(item["link"].get<std::string>());
    } else {
      if (!item.contains("sha256") || !item["sha256"].is_string()) return std::nullopt;
      file.sha256 = QByteArray::fromStdString(item["sha256"].get<std::string>());
      file.executable = item.value("executable", false);
    }
    result.append(file);
  }
  return result;
}

}  // namespace

std::optional<QList<BundleSignature::File>> BundleSignature::scan(const QString& bundle, QString* problem) {
  const QString base = QFileInfo(bundle).absoluteFilePath();
  const QDir root(base);
  const QSet<QString> own{QLatin1String(kListPath), QLatin1String(kSignaturePath)};
  QList<File> files;
  // System brings in dangling links and device files, which would otherwise go unnoticed. Links to
  // folders are listed but not entered, as FollowSymlinks is not set.
  QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    const QString path = root.relativeFilePath(info.filePath());
    // The list cannot hold its own hash, and the signature is made after it.
    if (own.contains(path)) continue;
    // Must come before isDir() and isFile(), which follow a link and would describe its target.
    // read_symlink gives the target as written, relative or not.
    if (info.isSymLink()) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(info.filePath().toStdString(), error);
      if (error) {
        *problem = QStringLiteral("%1 cannot be read").arg(path);
        return std::nullopt;
      }
      files.append(File{.path = path, .linkTarget = QString::fromStdString(target.string())});
    } else if (info.isDir()) {
      continue;
    } else if (info.isFile()) {
      const auto digest = sha256Of(info.filePath());
      if (!digest) {
        *problem = QStringLiteral("%1 cannot be read").arg(path);
        return std::nullopt;
      }
      files.append(
          File{.path = path, .sha256 = *digest, .executable = info.permission(QFileDevice::ExeOwner)});
    } else {
      *problem = QStringLiteral("%1 is a special file").arg(path);
      return std::nullopt;
    }
  }
  // Directory order is up to the file system; sorting makes the same bundle give the same list.
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
  return files;
}

// ordered_json keeps the order of insertion, so equal input gives equal bytes. The signature
// covers them all, the final line break included.
QByteArray BundleSignature::listDocument(const QList<File>& files, const QString& keyId) {
  Json list{{"schema", 1}, {"key_id", keyId.toStdString()}, {"files", Json::array()}};
  for (const File& file : files) {
    Json item{{"path", file.path.toStdString()}};
    if (!file.linkTarget.isEmpty()) {
      item["link"] = file.linkTarget.toStdString();
    } else {
      item["sha256"] = file.sha256.toStdString();
      item["executable"] = file.executable;
    }
    list["files"].push_back(item);
  }
  return QByteArray::fromStdString(list.dump(1)) + '\n';
}

std::optional<QString> BundleSignature::refusal(const QString& bundle,
                                                const QMap<QString, QString>& trustedKeys) {
  const QByteArray document = readSmall(bundle + QLatin1Char('/') + QLatin1String(kListPath), kMaxListBytes);
  // A line break at the end of the signature file would make the strict base64 decoding below
  // fail, hence trimmed().
  const QByteArray signatureText =
      readSmall(bundle + QLatin1Char('/') + QLatin1String(kSignaturePath), 1024).trimmed();
  if (document.isEmpty() || signatureText.isEmpty()) return QStringLiteral("it has no signed file list");
  QString keyId;
  try {
    // At this point the document is unverified; its key_id serves just to pick one of the trusted
    // keys. Without a key_id the lookup runs with an empty id.
    const Json list = Json::parse(document.toStdString());
    if (list.is_object() && list.contains("key_id") && list["key_id"].is_string())
      keyId = QString::fromStdString(list["key_id"].get<std::string>());
  } catch (const Json::exception&) {
    return QStringLiteral("its file list cannot be read");
  }
  const auto key = trustedKeys.constFind(keyId);
  if (key == trustedKeys.constEnd() || *key == QLatin1String(ManifestVerifier::kPlaceholderKey))
    return QStringLiteral("its file list is signed with an unknown key (%1)").arg(keyId);
  const auto signature =
      QByteArray::fromBase64Encoding(signatureText, QByteArray::AbortOnBase64DecodingErrors);
  const auto publicKey =
      QByteArray::fromBase64Encoding(key->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!signature || !publicKey || !Ed25519::verify(publicKey.decoded, document, signature.decoded))
    return QStringLiteral("the signature of its file list does not match");

  // The file entries are read after the signature has matched, from the same bytes that were
  // verified.
  const auto expected = listed(document);
  if (!expected) return QStringLiteral("its file list cannot be read");
  QString problem;
  const auto actual = scan(bundle, &problem);
  if (!actual) return problem;
  QMap<QString, File> present;
  for (const File& file : *actual) present.insert(file.path, file);
  QSet<QString> named;
  // This pass finds missing and changed files, the next one finds extras. With a and b listed but
  // a, b and c on disk, this pass succeeds and the next reports c. The comparison covers hash,
  // link target and executable flag, so a file replaced by a link counts as changed.
  for (const File& file : *expected) {
    named.insert(file.path);
    const auto found = present.constFind(file.path);
    if (found == present.constEnd()) return QStringLiteral("%1 is missing").arg(file.path);
    if (!(*found == file)) return QStringLiteral("%1 was changed").arg(file.path);
  }
  for (const File& file : *actual) {
    if (!named.contains(file.path)) return QStringLiteral("%1 is not in its signed file list").arg(file.path);
  }
  return std::nullopt;
}
