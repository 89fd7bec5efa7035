/*
 * Shows a card that tells which demo operators and users exist and what the demo sign-in accepts.
 * Two static functions turn the store's lists into one line of text each, and the constructor
 * stacks them with the fixed texts under a title. The texts are read once during construction and
 * the backend is not kept, so it must be valid then, and later changes in the store do not reach
 * the card.
 */
#include "ui/demo/fake_identities.h"

#include <QVBoxLayout>

#include "core/roles.h"
#include "fake/fake_backend.h"
#include "fake/fake_store.h"
#include "ui/controls/app_card.h"
#include "ui/controls/styled_label.h"

const QString FakeIdentities::kPasswords = QStringLiteral("Any non-empty password; any 6-digit TOTP code.");
const QString FakeIdentities::kPolicy =
    QStringLiteral("demo-a requires an approver for activations; demo-b does not.");

// An operator with id op1 and name One gives "Operators: op1 (One)"; further ones follow after a
// comma. With no operators only the prefix remains.
QString FakeIdentities::operatorsLine(const FakeBackend& backend) {
  QStringList parts;
  for (const auto& op : backend.store()->operators())
    parts.append(QString::fromStdString(op.id()) + QStringLiteral(" (") + QString::fromStdString(op.name()) +
                 QLatin1Char(')'));
  return QStringLiteral("Operators: ") + parts.join(QStringLiteral(", "));
}

// Works like operatorsLine but closes with a full stop: a user u1 whose role r1 is an owner role
// reads "u1 (r1, owner's console)", any other just "u1 (r1)".
QString FakeIdentities::usersLine(const FakeBackend& backend) {
  QStringList parts;
  for (const FakeUser& user : backend.store()->users()) {
    // Only owner roles see the owner's console; the card tells a newcomer which users those are.
    const QString where = Roles::isOwner(user.role) ? QStringLiteral(", owner's console") : QString();
    parts.append(user.name + QStringLiteral(" (") + user.role + where + QLatin1Char(')'));
  }
  return QStringLiteral("Users: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

FakeIdentities::FakeIdentities(FakeBackend* backend, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fake-identities"));
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // Each line becomes a wrapping label at the end of the column, so the order of the calls below
  // is the order on screen. The object name lets a single line be looked up.
  auto line = [content, column](const QString& text, TextRole role, const char* name) {
    auto* label = new StyledLabel(text, StyledLabel::Options{.role = role, .wrap = true}, content);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selectable with the mouse, but no stop of the Tab key between the form and its button.
    label->setFocusPolicy(Qt::NoFocus);
    column->addWidget(label);
  };
  line(QStringLiteral("Fake identities"), TextRole::Headline, "fake-identities-title");
  line(operatorsLine(*backend), TextRole::Footnote, "fake-identities-operators");
  line(usersLine(*backend), TextRole::Footnote, "fake-identities-users");
  line(kPasswords, TextRole::Footnote, "fake-identities-passwords");
  line(kPolicy, TextRole::Footnote, "fake-identities-policy");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(AppCard::Options{.child = content, .margin = {0, 0, 0, 0}}, this));
}
