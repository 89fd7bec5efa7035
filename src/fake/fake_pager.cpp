/*
 * Carries a page's start in its token as URL-safe base64 of "o:" and the offset, and refuses a
 * token that does not read back that way.
 */
#include "fake/fake_pager.h"

#include <QByteArray>
#include <QString>

#include "fake/fake_records.h"

FakePager::FakePager(const std::string& pageToken, int pageSize, Sizes sizes)
    : m_size(pageSize <= 0 ? sizes.fallback : std::min(pageSize, sizes.most)) {
  if (pageToken.empty()) return;
  const QByteArray raw =
      QByteArray::fromBase64(QByteArray::fromStdString(pageToken), QByteArray::Base64UrlEncoding);
  bool ok = false;
  // "o:40" gives 40; without the prefix ok stays false and the token is refused.
  m_offset = raw.startsWith("o:") ? raw.mid(2).toInt(&ok) : -1;
  if (!ok || m_offset < 0)
    FakeRecords::refuse(FakeRecords::kInvalidArgument, QStringLiteral("page token is not valid"));
}

std::string FakePager::tokenFor(int offset) {
  return QByteArray("o:" + QByteArray::number(offset))
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}
