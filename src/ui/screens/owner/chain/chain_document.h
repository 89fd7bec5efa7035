#pragma once

#include <QDateTime>
#include <QString>

#include "activation/v1/assurance.pb.h"

struct ExportedBy;

// The printed verification, as HTML: the inputs sent with it, the verdict and the head it
// reached, then who exported it, when and how to check that head later.
QString chainDocumentHtml(const varnet::activation::v1::ChainVerdict& verdict, qint64 fromSeq,
                          const QString& expectedHash, const ExportedBy& by, const QDateTime& exportedAt);
