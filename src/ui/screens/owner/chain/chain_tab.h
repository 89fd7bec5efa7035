#pragma once

#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QWidget>

#include "activation/v1/assurance.pb.h"
#include "ui/frame/app_context.h"

class AppTextField;
class PdfExport;
class PrimaryButton;
class QBoxLayout;
class QVBoxLayout;
class SecondaryButton;

// Asks the service to recompute the journal's hashes from a sequence number to the head, and
// optionally whether the row there carries the hash the owner holds. "From seq" ("chain-from")
// is sent trimmed, as a 64-bit number, 0 when it does not parse; the expected hash
// ("chain-expected", Return verifies even while a verification runs) trimmed. "Verify"
// ("chain-verify") is busy while one runs. Nothing is called until the owner asks. A failure shows
// above the verdict it leaves in place; of overlapping verifications, the answer to the latest one
// asked wins, and an older answer arriving after it is dropped. Each verdict keeps the inputs sent
// with it, which its lines and its export describe, whatever the fields hold now. A sent hash that
// does not match puts a bad "HASH MISMATCH" chip beside the verdict's own, an ok one included.
class ChainTab final : public QWidget {
  Q_OBJECT

 public:
  // A verdict with what was asked for it.
  struct Shown {
    varnet::activation::v1::ChainVerdict verdict{};
    qint64 fromSeq = 0;
    QString expectedHash{};
  };

  explicit ChainTab(const AppContext& context, QWidget* parent = nullptr);

  void verify();
  bool isBusy() const { return m_running > 0; }
  const std::optional<Shown>& shown() const { return m_shown; }
  PdfExport* pdfExport() const { return m_export; }

  // "From seq" as it is sent: trimmed, 0 unless the whole of it is a 64-bit integer.
  static qint64 parseFromSeq(const QString& text);
  // A hash was sent with the verification and the row at that seq does not carry it.
  static bool hashMismatch(const Shown& shown);

 signals:
  // A verification ended (its answer shown, or dropped as older than the one shown).
  void verified();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<> run();
  void showVerdict();
  void showError();
  void exportPdf();

  AppContext m_context;
  QBoxLayout* m_inputs;
  AppTextField* m_from;
  AppTextField* m_expected;
  PrimaryButton* m_verify;
  SecondaryButton* m_exportButton;
  QVBoxLayout* m_errorSlot;
  QVBoxLayout* m_verdictSlot;
  QWidget* m_errorPane = nullptr;
  QWidget* m_verdictView = nullptr;
  PdfExport* m_export;

  std::optional<Shown> m_shown;
  std::exception_ptr m_error;
  int m_running = 0;
  quint64 m_asked = 0;
  quint64 m_applied = 0;
};
