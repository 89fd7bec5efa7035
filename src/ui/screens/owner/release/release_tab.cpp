/*
 * Builds the release page and leaves the asking to a loader. The tab hands the loader one function
 * that fetches the release and another that turns the answer into a ReleaseView, so the tab keeps
 * no release data itself, only the loader. Title and loader share one column inside a scroll.
 */
#include "ui/screens/owner/release/release_tab.h"

#include <QVBoxLayout>

#include "api/assurance_api.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/screens/common/loader.h"
#include "ui/screens/owner/owner_tabs.h"
#include "ui/screens/owner/release/release_view.h"

namespace pb = varnet::activation::v1;

namespace {

constexpr int kColumnWidth = 820;

}  // namespace

QWidget* makeReleaseTab(const AppContext& context) {
  return new ReleaseTab(context);
}

ReleaseTab::ReleaseTab(const AppContext& context, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("release-tab"));
  auto* body = new PageBody(kColumnWidth);
  body->addWidget(new LargeTitle(LargeTitle::Options{
      .title = QStringLiteral("Release line"),
      .subtitle =
          QStringLiteral("The binary that is running against the one that was reviewed and signed (D25).")}));
  // The builder ignores its second argument, a callback, because the view it returns has no action
  // that would need it.
  m_loader = new Loader<pb::Release>(
      context.backend,
      [](AssuranceApi& api) -> QCoro::Task<pb::Release> { co_return co_await api.getRelease(); },
      [](const pb::Release& release, std::function<void()>) -> QWidget* { return new ReleaseView(release); });
  m_loader->setObjectName(QStringLiteral("release-loader"));
  body->addWidget(m_loader);
  // The stretch takes up spare height, which keeps the title and the section at the top of a tall
  // window.
  body->column()->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new PageScroll(body, kColumnWidth));
}
