#pragma once

#include <QDateTime>
#include <QString>

#include "activation/v1/assurance.pb.h"

struct ExportedBy;

// The printed digest, as HTML: everything the digest tab shows, every action in full, then who
// exported it, when (with the offset from UTC) and how to check its chain head later.
QString digestDocumentHtml(const varnet::activation::v1::Digest& digest, const ExportedBy& by,
                           const QDateTime& exportedAt);
