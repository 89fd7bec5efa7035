#pragma once

#include <exception>
#include <optional>

#include <QCoro/QCoroTask>
#include <QWidget>

#include "activation/v1/assurance.pb.h"
#include "ui/frame/app_context.h"

class PrimaryButton;
class QVBoxLayout;

// The gateway's own admin answers, read by the assurance process with its read-only token and
// shown unchanged. Nothing is read until "Read gateway" is pressed; a failed read shows the error
// pane above the answer read before, which stays.
class GatewayTab final : public QWidget {
  Q_OBJECT

 public:
  explicit GatewayTab(const AppContext& context, QWidget* parent = nullptr);

  bool isBusy() const { return m_busy; }
  const std::optional<varnet::activation::v1::GatewayView>& view() const { return m_view; }

 signals:
  // A read ended, with an answer or a failure.
  void readFinished();

 private:
  QCoro::Task<> read();
  void showError();
  void showView();

  AppContext m_context;
  std::optional<varnet::activation::v1::GatewayView> m_view;
  std::exception_ptr m_error;
  bool m_busy = false;
  PrimaryButton* m_readButton;
  QVBoxLayout* m_errorSlot;
  QVBoxLayout* m_viewSlot;
};
