// The startup benchmark's main baseline: a plain Qt Widgets window holding what the console's
// first screen holds (a navigation title, a banner, a large title, four labelled fields in a framed
// card, a wrapping error line, a button, the wrapped identities text, all in a scroll area), with
// no kit, no services and no update layer. It reports its first paint the way the console does.
#include <QApplication>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "paint_probe.h"

namespace {

QLabel* wrapped(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  return label;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Floor form"));
  window.setMinimumSize(400, 600);
  window.resize(1100, 760);
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);

  auto* nav = new QLabel(QStringLiteral("Sign in"));
  nav->setAlignment(Qt::AlignCenter);
  outer->addWidget(nav);
  auto* banner = new QLabel(QStringLiteral("FAKE BACKEND — demo data, nothing leaves this machine"));
  banner->setAlignment(Qt::AlignCenter);
  banner->setStyleSheet(QStringLiteral("background: #f5c542; padding: 4px"));
  outer->addWidget(banner);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 16, 24, 24);
  auto* title = new QLabel(QStringLiteral("Sign in"));
  QFont large = title->font();
  large.setPointSizeF(large.pointSizeF() * 2);
  large.setBold(true);
  title->setFont(large);
  column->addWidget(title);

  auto* card = new QFrame;
  card->setFrameShape(QFrame::StyledPanel);
  auto* form = new QFormLayout(card);
  for (const char* field : {"Operator", "User", "Password", "Code"}) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QString::fromLatin1(field).toLower());
    if (QByteArrayView(field) == "Password") edit->setEchoMode(QLineEdit::Password);
    form->addRow(QString::fromLatin1(field), edit);
  }
  column->addWidget(card);
  column->addWidget(wrapped(QStringLiteral("Enter the six-digit code from your authenticator app.")));
  column->addWidget(new QPushButton(QStringLiteral("Sign in")));
  column->addWidget(wrapped(QStringLiteral(
      "Demo identities: operator demo-b (or demo-a, which needs an approver for activations); user anvik "
      "(agent), borel (approver), cadmo (auditor) or dessa (witness); any password and any six-digit "
      "code.")));
  column->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  PaintProbe probe;
  window.installEventFilter(&probe);
  window.show();
  return QApplication::exec();
}
