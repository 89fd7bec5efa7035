#pragma once

#include <QPointer>
#include <QWidget>

#include "activation/v1/assurance.pb.h"
#include "ui/frame/app_context.h"
#include "ui/screens/common/loader.h"

class AppTextField;
class PdfExport;
class QBoxLayout;
class QVBoxLayout;
class SecondaryButton;

// The daily digest: a date field ("digest-date", Return loads), "Load" ("digest-load"), the
// digest of that day, and "Export PDF" ("digest-export") while one shows. Each load is a new
// Loader, so the old digest gives way to a spinner and a late answer for an older date is dropped.
// Each digest that arrives sets the service's frozen flag once; redrawing it never does, so an
// unfreeze approved meanwhile elsewhere stays. A change of the service mode made elsewhere while
// the tab exists loads the digest of the same date again, so its mode chip follows.
class DigestTab final : public QWidget {
  Q_OBJECT

 public:
  explicit DigestTab(const AppContext& context, QWidget* parent = nullptr);

  // Loads the digest of the date now in the field, from scratch.
  void reload();
  Loader<varnet::activation::v1::Digest>* loader() const { return m_loader; }
  PdfExport* pdfExport() const { return m_export; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void load(const QString& date);
  void followServiceMode();
  void exportPdf();

  AppContext m_context;
  QBoxLayout* m_controls;
  AppTextField* m_date;
  SecondaryButton* m_exportButton;
  QVBoxLayout* m_slot;
  QPointer<Loader<varnet::activation::v1::Digest>> m_loader;
  PdfExport* m_export;
  // The date the loader on show was asked for, as sent.
  QString m_askedDate;
  // The tab itself is setting the service mode from a digest.
  bool m_settingMode = false;
};
