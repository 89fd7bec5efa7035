/*
 * Builds a Release from a JSON object and throws at the first required field that is absent,
 * mistyped or unacceptable. The checksum and the size are checked beyond their type; the notes may
 * be missing.
 */
#include "update/release.h"

#include <QRegularExpression>

#include "update/manifest_exception.h"
#include "update/manifest_values.h"

Release Release::fromJson(const nlohmann::ordered_json& object) {
  // Anchored as a whole: "$" alone would also match before a final line break.
  static const QRegularExpression kSha256(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
  Release release;
  // Lower-cased before the match, so a checksum written in capitals passes and is stored in the
  // form the field promises.
  release.zipSha256 = ManifestValues::requiredText(object, "zip_sha256").toLower();
  if (!kSha256.match(release.zipSha256).hasMatch())
    throw ManifestException(QStringLiteral("The release has no valid sha256."));
  release.zipSize = ManifestValues::integer(object, "zip_size");
  if (release.zipSize < 1) throw ManifestException(QStringLiteral("The release has no valid size."));
  release.version = ManifestValues::requiredText(object, "version");
  release.build = ManifestValues::integer(object, "build");
  release.zipUrl = ManifestValues::requiredText(object, "zip_url");
  release.notes = ManifestValues::optionalText(object, "notes");
  return release;
}
