/*
 * Stacks three fixed pages and switches between them; only the failure page is refilled, with a
 * new ErrorPane for each failure. The stack takes ownership of the content page passed in.
 */
#include "ui/screens/common/load_states.h"

#include <QVBoxLayout>

#include "ui/controls/clear_layout.h"
#include "ui/controls/spinner.h"
#include "ui/screens/common/error_pane.h"

LoadStates::LoadStates(const Options& options, QWidget* content, QWidget* parent)
    : QStackedWidget(parent), m_loading(new QWidget), m_failed(new QWidget), m_content(content) {
  m_loading->setObjectName(options.loadingKey);
  auto* loadingColumn = new QVBoxLayout(m_loading);
  loadingColumn->setContentsMargins(0, options.loadingMargin, 0, options.loadingMargin);
  loadingColumn->addWidget(new Spinner(12), 0, Qt::AlignCenter);
  new QVBoxLayout(m_failed);
  // The first page added becomes the current one, so the spinner is on show before any of the show
  // methods is called.
  addWidget(m_loading);
  addWidget(m_failed);
  addWidget(m_content);
}

void LoadStates::showLoading() {
  setCurrentWidget(m_loading);
}

void LoadStates::showFailed(std::exception_ptr error, std::function<void()> retry) {
  // The pane may be the one whose Retry led here: it goes once its click is handled.
  clearLayout(m_failed->layout());
  m_failed->layout()->addWidget(new ErrorPane(std::move(error), std::move(retry)));
  setCurrentWidget(m_failed);
}

void LoadStates::showContent() {
  setCurrentWidget(m_content);
}
