/*
 * Builds a Release from its JSON object in the manifest, checking fields one by one; the first
 * that fails throws, so a caller never gets a half-filled release.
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
  // Lowered before the match, so an upper-case digest is accepted and stored in lower case.
  release.zipSha256 = ManifestValues::requiredText(object, "zip_sha256").toLower();
  if (!kSha256.match(release.zipSha256).hasMatch())
    throw ManifestException(QStringLiteral("The release has no valid sha256."));
  release.zipSize = ManifestValues::integer(object, "zip_size");
  if (release.zipSize < 1) throw ManifestException(QStringLiteral("The release has no valid size."));
  release.version = ManifestValues::requiredText(object, "version");
  // The version is shown as it is: no character may move, hide or break the text around it.
  const QList<uint> characters = release.version.toUcs4();
  // Counted in code points, not UTF-16 units: a character outside the basic plane counts once,
  // though QString stores it as two.
  if (characters.size() > kMaxVersionLength)
    throw ManifestException(
        QStringLiteral("The release's version is longer than %1 characters.").arg(kMaxVersionLength));
  // For example, a line feed is refused and reported as U+000A, and the right-to-left override
  // U+202E is refused as a format character.
  for (const uint character : characters) {
    const QChar::Category category = QChar::category(character);
    if (category == QChar::Other_Control || category == QChar::Other_Format ||
        category == QChar::Other_Surrogate || category == QChar::Separator_Line ||
        category == QChar::Separator_Paragraph || category == QChar::Other_NotAssigned)
      throw ManifestException(
          QStringLiteral("The release's version holds a control or format character (U+%1).")
              .arg(QString::number(character, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
  }
  release.build = ManifestValues::integer(object, "build");
  release.zipUrl = ManifestValues::requiredText(object, "zip_url");
  // Missing or mistyped notes become empty text and do not refuse the release.
  release.notes = ManifestValues::optionalText(object, "notes");
  return release;
}
