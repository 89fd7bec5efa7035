/*
 * Lays out a scrolling settings page: a card naming the backend, the version line and, for the
 * demo backend, its controls. The presence of the context's demo panel decides both the card's
 * wording and whether controls are added. The page is built once in the constructor and has no
 * update path of its own.
 */
#include "ui/screens/settings/settings_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/controls/app_card.h"
#include "ui/controls/icon_view.h"
#include "ui/controls/large_title.h"
#include "ui/controls/page_body.h"
#include "ui/controls/page_scroll.h"
#include "ui/controls/styled_label.h"
#include "ui/frame/demo_panel.h"
#include "update/app_identity.h"

namespace {

// One flag picks icon, colour, headline and footnote together, so they cannot disagree.
QWidget* backendCard(bool demo) {
  auto* content = new QWidget();
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  // The colour is given as a function of the palette, not as a fixed value.
  auto* icon = demo ? new IconView(IconGlyph::Flask, 28, [](const AppColors& c) { return c.warning; })
                    : new IconView(IconGlyph::Cloud, 28, [](const AppColors& c) { return c.tint; });
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout();
  text->setSpacing(4);
  const QString headline = demo ? QStringLiteral("FAKE BACKEND — no server") : QStringLiteral("Live service");
  const QString footnote =
      demo ? QStringLiteral(
                 "This build talks to an in-memory demo store instead of the Varnet service. The backend "
                 "is chosen when the program is built: build with the setting BACKEND=grpc for the live "
                 "service. The fake needs no server, and every screen marks it with the amber banner.")
           : QStringLiteral(
                 "The Orvel connects to the Varnet service over one fixed, encrypted route. "
                 "There is nothing to configure.");
  auto* title = new StyledLabel(headline, StyledLabel::Options{.role = TextRole::Headline});
  title->setObjectName(QStringLiteral("settings-backend-title"));
  text->addWidget(title);
  text->addWidget(new StyledLabel(footnote, StyledLabel::Options{.role = TextRole::Footnote, .wrap = true}));
  // The stretch gives the text all width left by the icon, and the footnote wraps within it.
  row->addLayout(text, 1);
  auto* card = new AppCard(AppCard::Options{.child = content});
  card->setObjectName(QStringLiteral("settings-backend"));
  return card;
}

}  // namespace

SettingsScreen::SettingsScreen(const AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
  setObjectName(QStringLiteral("settings-screen"));
  // Null means the live service.
  DemoPanel* demo = m_context.demo;

  constexpr int kColumnWidth = 760;
  auto* body = new PageBody(kColumnWidth);
  body->addWidget(new LargeTitle(LargeTitle::Options{.title = QStringLiteral("Settings")}));
  body->addWidget(backendCard(demo != nullptr));
  auto* version =
      new StyledLabel(AppIdentity::program().versionLine(), StyledLabel::Options{.role = TextRole::Footnote});
  version->setObjectName(QStringLiteral("settings-version"));
  body->addWidget(version);

  if (demo) {
    body->column()->addSpacing(18);
    // The controls follow the demo store by themselves, updating in place.
    body->addWidget(demo->createControls());
  }
  // Takes up the spare height, so that the content stays at the top of a tall window.
  body->column()->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The scroll gets the same column width as the body; change both through the constant.
  layout->addWidget(new PageScroll(body, kColumnWidth));
}
